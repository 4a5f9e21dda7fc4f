/*
 * Fills a settings row by its title, which is the shown text and also the key for the icon, the
 * controls and later updates. bindData first resets the row to a plain one with an arrow and then
 * adds what the title calls for, so a cell can be bound again to another title. The switch and the
 * clear button act directly on the stored settings and the cache files, and the row is redrawn
 * afterwards. The switch's tag tells which of the two settings it stands for.
 */
#include "account/pages/UCSettingCell.h"

#include "account/CacheFiles.h"
#include "core/Global.h"
#include "core/setUtil.h"
#include "shell/PageCellBackground.h"

#include "platform/ui/Button.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

#include <QHash>

using namespace plat;

namespace {

// Shared by the constructor and bindData, which sets the title's frame anew for each text.
constexpr qreal kTitleX = 44;
const QColor kTitleColor(0xc9, 0xc9, 0xca);

} // namespace

UCSettingCell::UCSettingCell(QWidget* parent) : TableViewCell(kReuseIdentifier, parent)
{
    setSelectionStyle(SelectionStyle::None);
    View* content = contentView();
    imgIcon = new ImageView(content, QRectF(12, 11, 22, 22));
    lblTitle = new Label(content, QRectF(kTitleX, 11, 120, 22));
    lblTitle->setFont(Fonts::system(15));
    lblTitle->setTextColor(kTitleColor);
    lblSmall = new Label(content, QRectF(0, 12, 20, 20));
    lblSmall->setAlignment(Qt::AlignCenter);
    lblSmall->setTextColor(Qt::white);
    lblSmall->hide();
    imgArrow = new ImageView(content, QRectF(292, 15, 14, 14));
    imgArrow->setImageNamed(QStringLiteral("setting_arrow.png"));
    btnClear = new Button(content, QRectF(190, 8, 72, 28));
    btnClear->setBackgroundImage(QStringLiteral("setting_btn_bg.png"));
    btnClear->setBackgroundImage(QStringLiteral("setting_btn_bg.png"), Button::Highlighted);
    // The icon left of the title, in both states.
    auto* clearIcon = new ImageView(btnClear, QRectF(10, 7, 14, 14));
    clearIcon->setImageNamed(QStringLiteral("setting_btn_del_icon.png"));
    // The icon lies on top of the button and must not take the clicks meant for it.
    clearIcon->setUserInteractionEnabled(false);
    // Moves the title to the right, away from the icon, which covers 10 to 24.
    btnClear->setTitleInsets(QMarginsF(20, 0, 0, 0));
    btnClear->setTitleColor(kTitleColor);
    btnClear->setFont(Fonts::system(13));
    btnClear->addTarget(Action::of(this, &UCSettingCell::onClearClick));
    btnClear->hide();
    btnSwitch = new Button(content, QRectF(188, 9, 62, 26));
    btnSwitch->addTarget(Action::of(this, &UCSettingCell::switchNormalClick));
    btnSwitch->hide();
    imgLine = new ImageView(this, QRectF(0, 42, 320, 2));
    imgLine->setImageNamed(QStringLiteral("setting_linebg.png"));
}

// A title without an entry gives an empty string, which bindData takes as "no icon". The table is
// built once, at the first call.
QString UCSettingCell::iconFor(const QString& title)
{
    static const QHash<QString, QString> icons{
        {kMessages, QStringLiteral("setting_icon_msg.png")},
        {kLocalLibrary, QStringLiteral("setting_icon_bgm.png")},
        {kCrbtLibrary, QStringLiteral("setting_icon_ringtones.png")},
        {kCache, QStringLiteral("setting_icon_dlm.png")},
        {kOnlyWifi, QStringLiteral("setting_icon_3g.png")},
        {kAutoCache, QStringLiteral("setting_icon_dlm.png")},
        {kCheckIn, QStringLiteral("setting_icon_wo.png")},
        {kRecommend, QStringLiteral("setting_icon_share.png")},
        {kHelp, QStringLiteral("setting_icon_help.png")},
        {kFeedback, QStringLiteral("setting_icon_fk")},
        {kAbout, QStringLiteral("setting_icon_about.png")},
    };
    return icons.value(title);
}

void UCSettingCell::bindData(const QString& title)
{
    _name = title;
    // Everything optional is put back first, because the cell may have shown another title before.
    imgArrow->show();
    btnClear->hide();
    btnSwitch->hide();
    lblSmall->hide();
    const QString icon = iconFor(title);
    imgIcon->setVisible(!icon.isEmpty());
    if (!icon.isEmpty())
        imgIcon->setImageNamed(icon);
    lblTitle->setText(title);
    // The frame is cut to the text because the badges are placed from its right edge: a title 30
    // wide ends at 74, and the unread badge starts at 79.
    lblTitle->setFrame(QRectF(kTitleX, 11, lblTitle->textWidth(), 22));
    imgLine->setVisible(title != kCrbtLibrary && title != kOnlyWifi);

    if (title == kMessages) {
        const int count = Global::getMessageUnreadCount();
        // With a count of zero the badge stays hidden by the reset above.
        if (count >= 1) {
            lblSmall->setFont(Fonts::system(14));
            lblSmall->setText(QString::number(count));
            lblSmall->setCornerRadius(10);
            lblSmall->setBackgroundColor(QColor(0xa9, 0x32, 0x25));
            lblSmall->setFrame(QRectF(lblTitle->frame().right() + 5, 12, lblSmall->textWidth() + 22, 20));
            lblSmall->show();
        }
    } else if (title == kOnlyWifi || title == kAutoCache) {
        imgArrow->hide();
        // The tag has to be set before switchValue is asked, which picks the setting by it;
        // otherwise a reused cell could show the state of the other setting.
        btnSwitch->setTag(title == kOnlyWifi ? kOnlyWifiTag : kAutoCacheTag);
        showSwitch(switchValue());
        btnSwitch->show();
    } else if (title == kCache) {
        imgArrow->hide();
        btnClear->show();
        // The font comes before showCacheSize, which measures the text to size the badge.
        lblSmall->setFont(Fonts::system(14));
        lblSmall->setCornerRadius(10);
        lblSmall->setBackgroundColor(QColor(128, 129, 132));
        showCacheSize(CacheFiles::sizeInKB());
    }
}

// Sets the badge and the button from the same figure, so they agree. At 0 the button reads "已清除"
// and is disabled; above 0 it reads "清除" and can be clicked.
void UCSettingCell::showCacheSize(double kb)
{
    lblSmall->setText(CacheFiles::sizeText(kb));
    lblSmall->setFrame(QRectF(lblTitle->frame().right() + 6, 12 - 5, lblSmall->textWidth() + 16, 20));
    lblSmall->show();
    const bool something = kb > 0;
    btnClear->setTitle(something ? QStringLiteral("清除") : QStringLiteral("已清除"));
    btnClear->setTitle(btnClear->title(), Button::Highlighted);
    btnClear->setEnabled(something);
}

void UCSettingCell::updateMessageUnreadCount()
{
    // In the cache row the same label holds the size, so rows other than the messages row are left
    // alone. This renews the badge without a full bindData.
    if (_name != kMessages)
        return;
    const int count = Global::getMessageUnreadCount();
    if (count <= 0) {
        lblSmall->hide();
        return;
    }
    lblSmall->setFont(Fonts::system(14));
    lblSmall->setText(QString::number(count));
    lblSmall->setCornerRadius(10);
    lblSmall->setBackgroundColor(Qt::red);
    lblSmall->setFrame(QRectF(lblTitle->frame().right() + 6, 12, lblSmall->textWidth() + 22, 20));
    lblSmall->show();
}

void UCSettingCell::configureForData_count(const IndexPath& path, int lastRow)
{
    // Both backgrounds get the same position and stroke, so the outline stays when the row is
    // selected. They differ in the fill: fully transparent against white with an alpha of 30 out
    // of 255.
    const int position = PageCellBackground::positionForIndexPath_count(path, lastRow);
    auto* normal = new PageCellBackground(false, true, QPixmap(), QColor(0, 0, 0, 0));
    normal->setStrokeColor(QColor(0x4a, 0x4c, 0x51));
    normal->setPosition(position);
    setBackgroundView(normal);
    auto* selected = new PageCellBackground(true, true, QPixmap(), QColor(255, 255, 255, 30));
    selected->setStrokeColor(QColor(0x4a, 0x4c, 0x51));
    selected->setPosition(position);
    setSelectedBackgroundView(selected);
}

// Reads the stored setting and not the picture shown. A tag other than kOnlyWifiTag counts as the
// auto cache setting, so the answer means something only after bindData has set the tag.
bool UCSettingCell::switchValue() const
{
    return btnSwitch->tag() == kOnlyWifiTag ? setUtil::getOnlyUserOnWifi() : setUtil::getAutoCacheSong();
}

void UCSettingCell::showSwitch(bool on)
{
    btnSwitch->setImage(on ? QStringLiteral("setting_btn_on.png") : QStringLiteral("setting_btn_off.png"));
    btnSwitch->setImage(on ? QStringLiteral("setting_btn_on.png") : QStringLiteral("setting_btn_off.png"),
                        Button::Highlighted);
}

void UCSettingCell::switchNormalClick()
{
    // The new state is the opposite of what is stored, even if the setting was changed elsewhere
    // since the row was drawn.
    const bool on = !switchValue();
    if (btnSwitch->tag() == kOnlyWifiTag) {
        setUtil::setOnlyUserOnWifi(on);
        // Global's state file holds the setting too and wins at the next
        // start: kept in step, also when the program is quit without a save.
        Global::saveToDisk();
    } else {
        setUtil::setAutoCacheSong(on);
    }
    showSwitch(on);
}

void UCSettingCell::onClearClick()
{
    // Nothing is cleared yet. The answer comes to normAlertView_clickedButtonWithTitle_tag, which
    // knows it by the tag and by the title of the button, so "是" must read the same in both.
    auto* alert = new NormAlertView(QStringLiteral("提示"), QStringLiteral("是否清除缓存"), kClearAlertTag, this,
                                    QStringLiteral("否"), QStringLiteral("是"));
    alert->show();
}

void UCSettingCell::normAlertView_clickedButtonWithTitle_tag(NormAlertView*, const QString& title, int tag)
{
    if (tag != kClearAlertTag || title != QStringLiteral("是"))
        return;
    CacheFiles::clear();
    // Shown as empty at once, without measuring the files again; this also disables the clear
    // button.
    showCacheSize(0);
}
