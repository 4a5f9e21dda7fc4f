#pragma once

#include "core/CMDDelegate.h"
#include "shell/NameMarquee.h"
#include "shell/PageCell.h"

#include <QPointer>

namespace plat {
class Button;
class ImageView;
class Label;
class ScrollView;
class View;
} // namespace plat
class RoundProgressView;
class UCColorRingCellDelegate;

// The base row of the ring-back tone lists: the tone's picture with the play
// mask, play button and round progress, and its name in a 235-point window
// that scrolls sideways (a marquee) while the tone plays. The rows of the
// management lists and the replace page build on it.
class UCColorRingCell : public PageCell, public CMDDelegate
{
    Q_OBJECT
public:
    static constexpr qreal kNameWidth = NameMarquee::kWidth;

    explicit UCColorRingCell(const QString& reuseIdentifier, QWidget* parent = nullptr);
    ~UCColorRingCell() override;

    virtual void bindData_idx_expand(const TrackInfoPtr& track, qint32 idx, bool expand);

    template <typename T>
    void setDelegate(T* delegate)
    {
        delegateGuard_ = delegate;
        delegate_ = delegate;
    }
    UCColorRingCellDelegate* delegate() const { return delegateGuard_ ? delegate_ : nullptr; }

    // The player's state on this row: stream preview (no suffix) and file
    // playback (2).
    void onPlay();
    void onPlay2();
    void OnStateChange();
    void OnStateChange2();
    void updatePlayProgress(double fraction);
    void updatePlayProgress2(double fraction);
    void onEnd();
    void onPlayFinished();
    void btnPlay_Click();

    // The name marquee.
    void showWholeTitle();
    void stopScroll();
    bool isMarqueeRunning() const { return scrollViewTrackName->isRunning(); }

    // The name as the row shows it (" [DIY]" after a user's DIY tone).
    static QString displayName(const TrackInfo& track);

    void Cache_GetImage_img_itemKey_arrIndex(ImageUtil* loader, const QImage& img, qint64 itemKey,
                                             int arrIndex) override;

    plat::View* viewIcon = nullptr;
    plat::ImageView* imageViewTrack = nullptr;
    plat::View* viewImageViewMask = nullptr;
    plat::Button* btnPlay = nullptr;
    RoundProgressView* _progressView = nullptr;
    plat::Label* labelTrackName = nullptr;
    NameMarquee* scrollViewTrackName = nullptr;
    qint32 useType = 0;

protected:
    // Whether the player's stream or file is this row's tone.
    bool isPlayerTrack() const;
    bool isPlayerRecord() const;
    virtual QString nameText() const;
    void sendAction(int actionID);

private:
    void showPlayState(bool current);
    void loadPicture();

    QPointer<QObject> delegateGuard_;
    UCColorRingCellDelegate* delegate_ = nullptr;
};
