/*
 * Lays timed lyrics out as one label per time key inside a scroller the user cannot move, and
 * follows playback through them. Loading a song fills the labels and resets the position. Each
 * progress report then finds the line for that time, and when the line changes, doSetLrcProgress()
 * scrolls, recolours and places the mask over it. lyricProgress_cTime_maxTime() afterwards widens
 * the mask, which clips a second copy of the line's text in the mask colour. Line positions all
 * come from pitch(), so font size and line space must be settled before the layout.
 */
#include "shell/UILyricParse.h"

#include "platform/ui/Animation.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"

#include <cmath>

using namespace plat;

namespace {
constexpr int scrollerTag = -1987;
constexpr int maskViewTag = -7;
constexpr int maskLabelTag = -9;
} // namespace

UILyricParse::UILyricParse(QWidget* parent, const QRectF& frame) : View(parent, frame)
{
    _myScroller = new ScrollView(this, QRectF(QPointF(0, 0), frame.size()));
    _myScroller->setScrollEnabled(false);
    _myScroller->setBounces(false);
    _myScroller->setBackgroundColor(Qt::transparent);
    _myScroller->setTag(scrollerTag);
    _myScroller->setUserInteractionEnabled(false);

    // Starts with no width, so nothing of the label inside it shows until a line is swept.
    _viewMask = new View(_myScroller->contentView(), QRectF(0, 0, 0, _fontSize));
    _viewMask->setTag(maskViewTag);
    _lblMaskLyric = new Label(_viewMask, QRectF(0, 0, 0, _fontSize));
    _lblMaskLyric->setTag(maskLabelTag);
    _lblMaskLyric->setAlignment(Qt::AlignHCenter);
    _lblMaskLyric->setFont(Fonts::system(_fontSize));
    _lblMaskLyric->setTextColor(_colorMask);

    calcSpaceAndDisplayCount();
    showNoLyric();
}

Label* UILyricParse::lineLabel(int index) const
{
    return index >= 0 && index < _labels.size() ? _labels[index] : nullptr;
}

void UILyricParse::calcSpaceAndDisplayCount()
{
    const qreal h = frame().height();
    _displayCount = qMax(1, int(std::lround(h / (_fontSize + _lineSpace))));
    // Spreads the rounding over the lines so that a whole number of them fills the height. At
    // height 300, font 16 and space 13, 300 / 29 rounds to 10 lines and the space becomes (300 -
    // 160) / 10 = 14.
    _lineSpace = (h - _fontSize * _displayCount) / _displayCount;
}

void UILyricParse::showNoLyric()
{
    const QSizeF size = frame().size();
    if (!_noLyricLabel) {
        _noLyricLabel = new Label(this);
        _noLyricLabel->setAlignment(Qt::AlignHCenter);
        _noLyricLabel->setText(QStringLiteral("无歌词"));
    }
    _noLyricLabel->setFont(Fonts::system(_fontSize));
    _noLyricLabel->setTextColor(_colorNormal);
    const qreal lh = Fonts::lineHeight(_noLyricLabel->font());
    _noLyricLabel->setFrame(QRectF(0, (size.height() - lh) / 2, size.width(), lh));
    _noLyricLabel->show();
    _noLyricLabel->raise();
}

void UILyricParse::paintLine(Label* label, const QColor& color)
{
    // A colour never set draws as the platform's default black.
    label->setTextColor(color.isValid() ? color : QColor(Qt::black));
}

double UILyricParse::timeAt(int index) const
{
    // The keys may be padded with blanks, hence the trim. An index outside the list yields an
    // empty string and so 0.
    return _timeAry.value(index).trimmed().toDouble();
}

void UILyricParse::layoutLabels()
{
    const qreal w = frame().width();
    for (int i = 0; i < _labels.size(); ++i) {
        _labels[i]->setFrame(QRectF(0, i * pitch(), w, _fontSize));
        _frmLastLabel = _labels[i]->frame();
    }
    // The extra frame height leaves room to scroll the last lines up from the bottom edge.
    _myScroller->setContentSize(QSizeF(w, _lrcLabelCount * pitch() + frame().height()));
}

void UILyricParse::doLoadData_timeAry(const QVariantMap& lyrics, const QStringList& timeAry)
{
    if (lyrics.isEmpty()) {
        for (Label* l : std::as_const(_labels))
            l->setText(QString());
        _lblMaskLyric->setText(QString());
        _viewMask->setSize(QSizeF(0, _fontSize));
        _lyricAry.clear();
        _timeAry.clear();
        // Forgetting the index and the current label keeps later steps from working on a line of
        // the old song.
        _timeIdx = -1;
        _lblCurPlay = nullptr;
        showNoLyric();
        return;
    }
    _noLyricLabel->hide();
    // Progress reports are ignored from here until the labels match the new data.
    _isReset = true;
    calcSpaceAndDisplayCount();
    _lblMaskLyric->setFont(Fonts::system(_fontSize));
    _lblMaskLyric->setTextColor(_colorMask);
    _lblMaskLyric->setText(QString());
    _viewMask->setSize(QSizeF(0, _fontSize));
    for (Label* l : std::as_const(_labels)) {
        l->setText(QString());
        if (l->tag() >= 0)
            paintLine(l, _colorNormal);
    }
    Animation::stop(_myScroller, "lyricScroll");
    _myScroller->setContentOffset(QPointF(0, 0));
    _timeIdx = -1;
    _lblCurPlay = nullptr;
    _lyricAry = lyrics;
    _timeAry = timeAry;

    // Labels are reused from song to song and their number only grows. Those beyond the new song's
    // lines keep the empty text given above.
    while (_labels.size() < _timeAry.size()) {
        auto* l = new Label(_myScroller->contentView());
        l->setFont(Fonts::system(_fontSize));
        l->setAlignment(Qt::AlignHCenter);
        l->setTag(int(_labels.size()));
        paintLine(l, _colorNormal);
        _labels.append(l);
    }
    _isFirstInit = false;
    _lrcLabelCount = int(_timeAry.size());
    for (int i = 0; i < _timeAry.size(); ++i) {
        _labels[i]->setFont(Fonts::system(_fontSize));
        // The time string itself is the key, so it must match the map's key exactly, blanks
        // included. A time without an entry gives an empty line.
        _labels[i]->setText(_lyricAry.value(_timeAry[i]).toString());
    }
    layoutLabels();
    // Labels just created lie above the mask until it is raised again.
    _viewMask->raise();
    _isReset = false;
}

void UILyricParse::changeProgress_currentValue(double duration, double position)
{
    if (_isReset)
        return;
    if (duration > 1 && !_timeAry.isEmpty()) {
        const int n = int(_timeAry.size());
        int next = 0;
        while (next < n && timeAt(next) < position)
            ++next;
        int index;
        if (next < n) {
            index = qMax(next - 1, 0);
        } else if (position < duration) {
            // The last line lasts until the end of the track.
            index = n - 1;
        } else {
            // At or past the track's end the last line is coloured as sung and the sweep is taken
            // away.
            if (_lblCurPlay)
                paintLine(_lblCurPlay, _colorVestige);
            _viewMask->setSize(QSizeF(0, _fontSize));
            return;
        }
        if (index != _timeIdx)
            doSetLrcProgress(index);
        lyricProgress_cTime_maxTime(position, duration);
        return;
    }
    // These texts come back only with the next doLoadData_timeAry().
    _lblMaskLyric->setText(QString());
    for (Label* l : std::as_const(_labels))
        l->setText(QString());
}

void UILyricParse::doSetLrcProgress(int index)
{
    const int top = qMax(index - _displayCount / 2, 0);
    const QPointF to(0, top * pitch());
    Animation::stop(_myScroller, "lyricScroll");
    if (_hasPostion) {
        const QPointF from = _myScroller->contentOffset();
        // The animation outlives this call, so it holds a guarded pointer in case the scroller is
        // deleted first.
        QPointer<ScrollView> scroller(_myScroller);
        Animation::run(_myScroller, "lyricScroll", scrollSeconds, Animation::Curve::EaseInOut,
                       [scroller, from, to](qreal t) {
                           if (scroller)
                               scroller->setContentOffset(from + (to - from) * t);
                       });
    } else {
        _myScroller->setContentOffset(to);
    }

    if (_lblCurPlay)
        paintLine(_lblCurPlay, _colorNormal);
    _lblCurPlay = lineLabel(index);
    _timeIdx = index;
    if (!_lblCurPlay)
        return;
    const qreal w = frame().width();
    const QString text = _lblCurPlay->text();
    _lblMaskLyric->setText(text);
    const qreal textWidth = qMin(Fonts::width(text, _lblMaskLyric->font()), w);
    _lblMaskLyric->setFrame(QRectF(0, 0, textWidth, _fontSize));
    // The lines are centred, so the mask begins where the text does: a text 200 wide in a frame of
    // 300 starts at x 50.
    _viewMask->setFrame(QRectF((w - textWidth) / 2, _lblCurPlay->frame().y(), 0, _fontSize));
    for (int i = 0; i < _lrcLabelCount; ++i)
        if (i != index)
            paintLine(_labels[i], i < index ? _colorVestige : _colorNormal);
}

void UILyricParse::lyricProgress_cTime_maxTime(double position, double duration)
{
    if (!_lblCurPlay)
        return;
    const double start = timeAt(_timeIdx);
    const double end = _timeIdx + 1 < _timeAry.size() ? timeAt(_timeIdx + 1) : duration;
    const qreal textWidth = _lblMaskLyric->frame().width();
    // Width grows with the share of the line's time gone by, 0.2 seconds ahead. For a line from 10
    // to 14 with text 200 wide, position 12 gives 200 * 2.2 / 4 = 110.
    double width = textWidth * ((position - start) + 0.2) / (end - start);
    // Written as a negation so that it catches NaN too, which an empty text with equal start and
    // end times can produce.
    if (!(width > 0))
        width = 0;
    // Past the line's text there is nothing more to sweep.
    width = qMin(width, double(textWidth));
    if (width > 0)
        paintLine(_lblCurPlay, _colorHighlighted);
    _viewMask->setSize(QSizeF(width, _fontSize));
}

void UILyricParse::resetFrame_lineSpace(const QRectF& frame, qreal lineSpace)
{
    setFrame(frame);
    _lineSpace = lineSpace;
    _myScroller->setFrame(QRectF(QPointF(0, 0), frame.size()));
    // Takes the space just given as a wish, then evens it out; the labels must be laid out after
    // that with the final pitch.
    calcSpaceAndDisplayCount();
    layoutLabels();
    // The current line has moved with the new pitch, so the mask must follow it down or up.
    if (_lblCurPlay)
        _viewMask->setOrigin(QPointF(_viewMask->frame().x(), _lblCurPlay->frame().y()));
    if (_noLyricLabel->isVisibleTo(this))
        showNoLyric();
}
