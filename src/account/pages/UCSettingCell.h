#pragma once

#include "platform/ui/IndexPath.h"
#include "platform/ui/TableViewCell.h"
#include "shell/NormAlertView.h"

namespace plat {
class Button;
class ImageView;
class Label;
} // namespace plat

// One row of the settings tables, laid out by its title: an icon, the title,
// and an arrow, the unread badge, the cache size with its clear button, or a
// picture switch of one of the two network settings.
class UCSettingCell : public plat::TableViewCell, public NormAlertViewDelegate
{
    Q_OBJECT
public:
    static inline const QString kReuseIdentifier = QStringLiteral("UCSettingCell");
    static inline const QString kMessages = QStringLiteral("消息");
    static inline const QString kLocalLibrary = QStringLiteral("本地铃声库管理");
    static inline const QString kCrbtLibrary = QStringLiteral("个人彩铃库管理");
    static inline const QString kCache = QStringLiteral("缓存文件");
    static inline const QString kOnlyWifi = QStringLiteral("只在WiFi下使用");
    static inline const QString kAutoCache = QStringLiteral("自动缓存三首背景音");
    static inline const QString kCheckIn = QStringLiteral("沃 签到 送流量");
    static inline const QString kRecommend = QStringLiteral("推荐给好友");
    static inline const QString kHelp = QStringLiteral("帮助");
    static inline const QString kFeedback = QStringLiteral("意见反馈");
    static inline const QString kAbout = QStringLiteral("关于我们");
    static constexpr int kOnlyWifiTag = 10001;
    static constexpr int kAutoCacheTag = 10002;
    static constexpr int kClearAlertTag = 1;

    explicit UCSettingCell(QWidget* parent = nullptr);

    void bindData(const QString& title);
    void updateMessageUnreadCount();
    // The grouped background for the row's place in its section.
    void configureForData_count(const plat::IndexPath& path, int lastRow);
    QString getName() const { return _name; }

    void switchNormalClick();
    void onClearClick();
    void normAlertView_clickedButtonWithTitle_tag(NormAlertView* alert, const QString& title, int tag) override;

    static QString iconFor(const QString& title);

    plat::ImageView* imgIcon = nullptr;
    plat::Label* lblTitle = nullptr;
    plat::Label* lblSmall = nullptr;
    plat::ImageView* imgArrow = nullptr;
    plat::Button* btnClear = nullptr;
    plat::Button* btnSwitch = nullptr;
    plat::ImageView* imgLine = nullptr;

private:
    void showCacheSize(double kb);
    void showSwitch(bool on);
    bool switchValue() const;

    QString _name;
};
