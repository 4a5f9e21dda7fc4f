#pragma once

#include "catalogue/RecommendInfo.h"
#include "core/CMDDelegate.h"
#include "shell/PageCell.h"

namespace plat {
class Button;
class ImageView;
class Label;
} // namespace plat

// A recommended application: its picture, name and short text, and a button
// that opens it ("打开") or its store page ("免费").
class UCMoreCell : public PageCell, public CMDDelegate
{
    Q_OBJECT
public:
    static inline const QString kReuseIdentifier = QStringLiteral("UCMoreCell");

    explicit UCMoreCell(QWidget* parent = nullptr);

    void bindProduct(const RecommendInfoPtr& product);
    void bindData_appStatus(const QString& name, bool installed);
    void btnClick();
    void Cache_GetImage_img_itemKey_arrIndex(ImageUtil* loader, const QImage& img, qint64 itemKey, int arrIndex) override;

    plat::ImageView* iconImg = nullptr;
    plat::Label* nameLabel = nullptr;
    plat::Label* infoLabel = nullptr;
    plat::Button* actionButton = nullptr;

private:
    RecommendInfoPtr _product;
};
