#pragma once

#include "core/CMDDelegate.h"
#include "shell/PageCell.h"

namespace plat {
class ImageView;
class Label;
class View;
} // namespace plat

// A 320 x 50 row of one catalogue column: picture, name and description.
class UCMusicCell : public PageCell, public CMDDelegate
{
    Q_OBJECT
public:
    static inline const QString kReuseIdentifier = QStringLiteral("UCMusicCell");

    explicit UCMusicCell(QWidget* parent = nullptr);

    // The cell factory's maker for "UCMusicCell".
    static void registerMaker();

    void bindData_idx(const TrackInfoPtr& track, qint32 idx);
    void Cache_GetImage_img_itemKey_arrIndex(ImageUtil* loader, const QImage& img, qint64 itemKey,
                                             int arrIndex) override;

    plat::ImageView* imageViewChannel = nullptr;
    plat::Label* labelChannel = nullptr;
    plat::Label* lblDesc = nullptr;
    plat::ImageView* imgLine = nullptr;
};
