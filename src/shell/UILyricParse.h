#pragma once

#include "platform/ui/View.h"

#include <QColor>
#include <QList>
#include <QStringList>
#include <QVariantMap>

namespace plat {
class Label;
class ScrollView;
} // namespace plat

// Timed lyrics in karaoke style: the lines one under another, the current
// one near the middle, sung lines in one colour and coming ones in another,
// and a mask of a third colour sweeping over the current line as playback
// advances. Data as LyricUtil gives it (time keys "%6.2f" -> line, keys in
// time order); positions from the player's progress reports.
class UILyricParse : public plat::View
{
    Q_OBJECT
public:
    UILyricParse(QWidget* parent, const QRectF& frame);

    void doLoadData_timeAry(const QVariantMap& lyrics, const QStringList& timeAry);
    void changeProgress_currentValue(double duration, double position);
    void resetFrame_lineSpace(const QRectF& frame, qreal lineSpace);
    void setHasPostion(bool hasPosition) { _hasPostion = hasPosition; }

    qreal lineSpace() const { return _lineSpace; }
    qreal fontSize() const { return _fontSize; }
    void setFontSize(qreal size) { _fontSize = size; }
    int displayCount() const { return _displayCount; }
    int currentIndex() const { return _timeIdx; }
    QColor colorVestige() const { return _colorVestige; }
    void setColorVestige(const QColor& c) { _colorVestige = c; }
    QColor colorNormal() const { return _colorNormal; }
    void setColorNormal(const QColor& c) { _colorNormal = c; }
    QColor colorHighlighted() const { return _colorHighlighted; }
    void setColorHighlighted(const QColor& c) { _colorHighlighted = c; }
    QColor colorMask() const { return _colorMask; }
    void setColorMask(const QColor& c) { _colorMask = c; }
    unsigned typeLyric() const { return _typeLyric; }
    void setTypeLyric(unsigned type) { _typeLyric = type; }

    plat::ScrollView* scroller() const { return _myScroller; }
    plat::Label* lineLabel(int index) const;
    plat::Label* noLyricLabel() const { return _noLyricLabel; }
    plat::Label* maskLabel() const { return _lblMaskLyric; }
    plat::View* maskView() const { return _viewMask; }

    static constexpr double scrollSeconds = 1.5;

private:
    void calcSpaceAndDisplayCount();
    void showNoLyric();
    void layoutLabels();
    void doSetLrcProgress(int index);
    void lyricProgress_cTime_maxTime(double position, double duration);
    double timeAt(int index) const;
    qreal pitch() const { return _lineSpace + _fontSize; }
    void paintLine(plat::Label* label, const QColor& color);

    plat::ScrollView* _myScroller = nullptr;
    qreal _lineSpace = 13;
    qreal _fontSize = 16;
    int _displayCount = 0;
    QVariantMap _lyricAry;
    int _timeIdx = -1;
    QColor _colorVestige;
    QColor _colorNormal = Qt::white;
    bool _hasPostion = false;
    plat::Label* _lblCurPlay = nullptr;
    plat::Label* _lblMaskLyric = nullptr;
    plat::View* _viewMask = nullptr;
    bool _isReset = false;
    QStringList _timeAry;
    QColor _colorHighlighted = Qt::blue;
    int _lrcLabelCount = 0;
    QRectF _frmLastLabel;
    QColor _colorMask = Qt::red;
    bool _isFirstInit = true;
    unsigned _typeLyric = 1;
    plat::Label* _noLyricLabel = nullptr;
    QList<plat::Label*> _labels;
};
