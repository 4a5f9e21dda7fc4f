#pragma once

#include "core/CMDDelegate.h"
#include "shell/NameMarquee.h"
#include "shell/PageCell.h"

namespace plat {
class Button;
class ImageView;
class Label;
class ScrollView;
class View;
} // namespace plat
class RoundProgressView;

// A 320 x 50 row of one track: round play button with progress, the name
// (scrolling sideways while it plays when it is too long), counters and
// stars for catalogue tones, the downloaded badge, the size line, the menu
// arrow of the inline menu, and the review state of works.
class UCTrackCell : public PageCell, public CMDDelegate
{
    Q_OBJECT
public:
    static inline const QString kReuseIdentifier = QStringLiteral("UCTrackCell");
    static constexpr int kTickMs = NameMarquee::kTickMs;
    static constexpr qreal kStep = NameMarquee::kStep;
    static constexpr qreal kNameWidth = NameMarquee::kWidth;

    explicit UCTrackCell(QWidget* parent = nullptr);
    ~UCTrackCell() override;

    // The cell factory's maker for "UCTrackCell".
    static void registerMaker();

    void bindData_idx(const TrackInfoPtr& track, qint32 idx);
    void bindData2_idx(const TrackInfoPtr& track, qint32 idx);
    void bindDataByWork_idx(const TrackInfoPtr& track, qint32 idx);
    void bindDataByActivity_idx(const TrackInfoPtr& track, qint32 idx);

    void onPlay();
    void onPlay2();
    void onEnd();
    void onReplay();
    void onPlayFinished();
    void OnStateChange();
    void OnStateChange2();
    void updatePlayProgress(double fraction);
    void updatePlayProgress2(double fraction);
    void onRingDataChange();

    void onClick();
    void onPlayerClick();
    void gotoCydia();

    void doShowMenuImage() override;
    void doHiddenMenuImage() override;
    void doShowDownImgWithAnimation(bool animated);
    void doHiddenDownImg();
    void setStarMask(double fraction);
    void showWholeTitle();
    void stopScroll();
    void hideSomething();
    void hideSomething2();

    void Cache_GetImage_img_itemKey_arrIndex(ImageUtil* loader, const QImage& img, qint64 itemKey,
                                             int arrIndex) override;
    void CMDCallback_data_cmd(CMDHelper* request, const QVariant& data, const QString& cmd) override;

    // The player holds another work of the same tone as this work: works of
    // an activity may share a tone, and each is a row of its own.
    static bool playsAnotherWork(const TrackInfo& work);

    // The size line's text for the sizes in kilobytes ("大小 512K", "大小 2.0M").
    static QString sizeText(double kilobytes);
    // The work review state's text and colour; false for states without one.
    static bool workStateText(const TrackInfo& track, QString* text, QColor* color);

    plat::View* imageViewMask = nullptr;
    plat::View* viewTrack = nullptr;
    plat::ImageView* imageViewTrack = nullptr;
    plat::Label* labelTrackName = nullptr;
    NameMarquee* scrollViewTrackName = nullptr;
    plat::ImageView* imgMenu = nullptr;
    plat::ImageView* imgHot = nullptr;
    plat::Label* lblHot = nullptr;
    plat::ImageView* imgDown = nullptr;
    plat::Label* lblDesc = nullptr;
    plat::ImageView* imgStarBg = nullptr;
    plat::ImageView* imgStarMask = nullptr;
    plat::ImageView* imgListen = nullptr;
    plat::Label* lblListen = nullptr;
    plat::Button* btnPause = nullptr;
    plat::Button* btnPlay = nullptr;
    plat::Label* lblXz = nullptr;
    RoundProgressView* _progressView = nullptr;
    qint32 cellType = 0;
    plat::Label* lblWorkDesc = nullptr;
    plat::Label* lblWorkState = nullptr;
    plat::Label* lblArtname = nullptr;

private:
    void awakeFromNib();
    void bindBase(const TrackInfoPtr& track, qint32 idx);
    void loadPicture();
    void setMenuImageVisible(bool visible);
    void hideCatalogueParts();
    bool isPlayerTrack() const;
    bool isPlayerRecord() const;
    void showState(bool mine);

    bool _menuArrowRemoved = false;
};
