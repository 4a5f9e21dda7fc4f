/*
 * Stacks three children in a view with rounded corners: the background picture, the fill over it
 * and a small centred label on top. displayPercent drives the fill: it gets a colour key from
 * colorKeyForPercent, turns it into a colour with colorForKey and animates the fill to its new
 * width.
 */
#include "crbt/pages/CustomeProgress.h"

#include "platform/ui/Animation.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

using namespace plat;

CustomeProgress::CustomeProgress(QWidget* parent, const QRectF& frame) : View(parent, frame)
{
    setCornerRadius(3);
    const QRectF whole(0, 0, frame.width(), frame.height());
    bgImageView = new ImageView(this, whole);
    disProView = new View(this, QRectF(0, 0, 0, frame.height()));
    lableText = new Label(this, whole);
    lableText->setFont(Fonts::system(6));
    lableText->setTextColor(Qt::white);
    lableText->setAlignment(Qt::AlignCenter);
}

void CustomeProgress::setProgressBgImage(const QString& name)
{
    bgImageView->setImageNamed(name);
}

QString CustomeProgress::colorKeyForPercent(int percent)
{
    // No key outside the range, which displayPercent draws as a transparent fill.
    if (percent < 1 || percent > 100)
        return QString();
    // Upper bounds belong to their band: 20 is still the first colour, 21 the second.
    if (percent <= 20)
        return QStringLiteral("13 161 10 1");
    if (percent <= 40)
        return QStringLiteral("155 243 60 1");
    if (percent <= 60)
        return QStringLiteral("255 240 0 1");
    if (percent <= 80)
        return QStringLiteral("255 162 0 1");
    return QStringLiteral("255 48 0 1");
}

QColor CustomeProgress::colorForKey(const QString& key)
{
    const QStringList parts = key.split(QLatin1Char(' '));
    // A key without exactly four parts gives an invalid QColor.
    if (parts.size() != 4)
        return QColor();
    QColor color;
    color.setRgbF(parts.at(0).toFloat() / 255.0f, parts.at(1).toFloat() / 255.0f, parts.at(2).toFloat() / 255.0f,
                  std::clamp(parts.at(3).toFloat(), 0.0f, 1.0f));
    return color;
}

void CustomeProgress::displayPercent(int percent)
{
    if (percent <= 0)
        return;
    const QString key = colorKeyForPercent(percent);
    disProView->setBackgroundColor(key.isEmpty() ? QColor(Qt::transparent) : colorForKey(key));
    // On a bar 50 wide, 82 percent makes the fill 41 wide.
    const QRectF to(0, 0, frame().width() * percent / 100.0, frame().height());
    Animation::frame(disProView, to, 0.1);
}
