/*
 * Shows a name and its information side by side, starting from fixed frames that bindData() refits
 * to the texts.
 */
#include "shell/UCMonthInfoCell.h"

#include "platform/ui/Fonts.h"
#include "platform/ui/Label.h"

using namespace plat;

UCMonthInfoCell::UCMonthInfoCell(const QString& reuseIdentifier, QWidget* parent)
    : TableViewCell(reuseIdentifier, parent)
{
    labelName = new Label(contentView(), QRectF(10, 12, 100, 20));
    labelName->setFont(Fonts::bold(15));
    labelInfo = new Label(contentView(), QRectF(110, 12, 200, 20));
    labelInfo->setFont(Fonts::system(15));
}

void UCMonthInfoCell::bindData(const QVariantMap& data)
{
    labelName->setText(data.value(QStringLiteral("name")).toString());
    labelInfo->setText(data.value(QStringLiteral("info")).toString());
    QRectF name = labelName->frame();
    name.setWidth(labelName->textWidth());
    labelName->setFrame(name);
    QRectF info = labelInfo->frame();
    // The name's new width must be set first, as its right edge places the information: a name 60
    // wide from x 10 puts it at 70.
    info.moveLeft(name.right());
    info.setWidth(labelInfo->textWidth());
    labelInfo->setFrame(info);
}
