/*
 * Shows a recommended application whose picture arrives later through a loader. The row is filled
 * in two parts: bindProduct keeps the product, sets the short text and starts the loader, while
 * bindData_appStatus sets the name and the button. A click needs both, since btnClick takes the
 * address from the product and chooses which one by the button's title.
 */
#include "account/pages/UCMoreCell.h"

#include "core/ImageUtil.h"
#include "platform/Outside.h"

#include "platform/ui/Button.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

#include <QPixmap>

using namespace plat;

UCMoreCell::UCMoreCell(QWidget* parent) : PageCell(kReuseIdentifier, parent)
{
    View* content = contentView();
    iconImg = new ImageView(content, QRectF(8, 5, 40, 40));
    nameLabel = new Label(content, QRectF(56, 6, 180, 20));
    nameLabel->setFont(Fonts::bold(15));
    nameLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    infoLabel = new Label(content, QRectF(56, 27, 180, 18));
    infoLabel->setFont(Fonts::system(12));
    infoLabel->setTextColor(QColor(0x71, 0x70, 0x71));
    actionButton = new Button(content, QRectF(248, 11, 62, 28));
    actionButton->setTitleColor(Qt::white);
    actionButton->setFont(Fonts::bold(13));
    actionButton->addTarget(Action::of(this, &UCMoreCell::btnClick));
}

void UCMoreCell::bindProduct(const RecommendInfoPtr& product)
{
    _product = product;
    infoLabel->setText(product ? product->rSynopsis : QString());
    // A reused row may still wait for the former product's picture. That loader is dropped and the
    // old picture removed, so the row does not show another application's icon.
    if (_imgUtil)
        dropLoader(_imgUtil);
    iconImg->setImage(QPixmap());
    if (!product || product->rPicpath.isEmpty())
        return;
    _imgUtil = ImageUtil::init(this);
    // Key and index are plain zeros because the callback ignores them and knows its answer by the
    // loader.
    _imgUtil->GetImage_itemKey_arrIndex(product->rPicpath, 0, 0);
}

void UCMoreCell::Cache_GetImage_img_itemKey_arrIndex(ImageUtil* loader, const QImage& img, qint64, int)
{
    // Only the loader of the latest bind may set the picture; the answer of another one is dropped
    // unused.
    const bool current = loader == _imgUtil;
    dropLoader(loader);
    if (!current || img.isNull())
        return;
    iconImg->setImage(QPixmap::fromImage(img));
    iconImg->setCornerRadius(4);
}

void UCMoreCell::bindData_appStatus(const QString& name, bool installed)
{
    nameLabel->setText(name);
    // btnClick compares the title with this same text, so the two places must change together.
    const QString title = installed ? QStringLiteral("打开") : QStringLiteral("免费");
    actionButton->setTitle(title);
    actionButton->setTitle(title, Button::Highlighted);
    actionButton->setBackgroundImage(installed ? QStringLiteral("apps_btn_buy.png") : QStringLiteral("apps_btn_open.png"));
    actionButton->setBackgroundImage(installed ? QStringLiteral("apps_btn_buy_cl.png") : QStringLiteral("apps_btn_open_cl.png"),
                                     Button::Highlighted);
}

void UCMoreCell::btnClick()
{
    if (!_product)
        return;
    Outside::openUrl(actionButton->title() == QStringLiteral("打开") ? _product->rUuid : _product->rUrl);
}
