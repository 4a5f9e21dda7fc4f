#pragma once

#include "catalogue/ActivityInfo.h"
#include "core/CMDDelegate.h"
#include "shell/PageCell.h"

namespace plat {
class Button;
class ImageView;
class Label;
} // namespace plat

// A 320 x 140 row of the activity list: the banner picture with its state
// badge, and the name under it. The banner loads once per activity and is
// kept in the activity; a button over it tells the load's state and retries
// a failed one.
class UCActivityCell : public PageCell, public CMDDelegate
{
    Q_OBJECT
public:
    static inline const QString kReuseIdentifier = QStringLiteral("UCActivityCell");
    static constexpr int kHeight = 140;

    explicit UCActivityCell(QWidget* parent = nullptr);

    void bindDataWithAct_idx(const ActivityInfoPtr& activity, qint32 idx);
    void onLoadTipClick();
    ActivityInfoPtr activity() const { return _activityInfo; }
    bool isLoadingPicture() const { return !_imgUtil.isNull(); }

    void Cache_GetImage_img_itemKey_arrIndex(ImageUtil* loader, const QImage& img, qint64 itemKey,
                                             int arrIndex) override;
    void CMDCallback_data_cmd(CMDHelper* request, const QVariant& data, const QString& cmd) override;

    plat::ImageView* imgMask = nullptr;
    plat::ImageView* imgActivity = nullptr;
    plat::Button* btnLoadTip = nullptr;
    plat::Label* lblTitle = nullptr;

private:
    void startLoad();
    void refreshPicture();

    ActivityInfoPtr _activityInfo;
};
