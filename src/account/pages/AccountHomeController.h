#pragma once

#include "core/CMDDelegate.h"
#include "core/UserManagerDelegate.h"
#include "platform/MainThread.h"
#include "shell/PageBase.h"

#include <QPointer>
#include <QStringList>
#include <functional>

class AboutController;
class FeedController;
class HelpController;
class HelpSetRingController;
class MessageController;
class UCSettingCell;
namespace plat {
class Button;
class ImageView;
class Label;
} // namespace plat

// The settings home ("系统管理"): the side menu's left page and the page
// behind the home page's settings button. A grouped table of rows told apart
// by their titles: messages, the local and ring-back tone libraries, the
// cache, the two network switches, the carrier check-in (editions 3 and 5),
// the SMS recommendation, help, feedback and about. Above the rows, the
// account header (the user's picture, name and number) is the way into the
// user centre.
class AccountHomeController : public PageBase,
                              public plat::TableViewDataSource,
                              public plat::TableViewDelegate,
                              public UserManagerDelegate,
                              public CMDDelegate
{
    Q_OBJECT
public:
    static inline const QString kSettingsRow = QStringLiteral("设置");
    static inline const QString kRecommendBody =
        QStringLiteral("我正在使用【%1】设置手机铃声，可以自己录制DIY彩铃和振铃哦，推荐你也装一个玩玩，戳这里：%2");
    static constexpr int kRecommendDelayMs = 800;

    explicit AccountHomeController(QObject* parent = nullptr);
    ~AccountHomeController() override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    // The rows of an edition: the carrier check-in row only in editions 3 and 5.
    static QList<QStringList> settingSections(int edition);
    void initSettingData();
    QList<QStringList> sections() const { return _maSetting; }
    void userDidChange();
    // Any thread.
    void updateMessage();
    void doLoadData();
    void popBackPage();

    void gotoMessageController();
    void gotoCRBTMgrAfterLogined();
    void gotoZoZoraCenter();
    void doRecommend();
    HelpSetRingController* helpSetRing() const;
    MessageController* messageController() const;
    // The visible row of that title, or null.
    UCSettingCell* cellNamed(const QString& title) const;

    // Table.
    int numberOfSectionsInTableView(plat::TableView*) override;
    int tableView_numberOfRowsInSection(plat::TableView*, int section) override;
    plat::TableViewCell* tableView_cellForRowAtIndexPath(plat::TableView* table, const plat::IndexPath& path) override;
    qreal tableView_heightForRowAtIndexPath(plat::TableView*, const plat::IndexPath&) override { return 44; }
    qreal tableView_heightForHeaderInSection(plat::TableView*, int section) override;
    plat::View* tableView_viewForHeaderInSection(plat::TableView*, int section) override;
    void tableView_willDisplayCell_forRowAtIndexPath(plat::TableView*, plat::TableViewCell* cell,
                                                      const plat::IndexPath& path) override;
    void tableView_didSelectRowAtIndexPath(plat::TableView* table, const plat::IndexPath& path) override;
    // What the row of that title opens.
    void openRow(const QString& title);

    void CallbackAfterLoginFinished() override;
    void CallbackOnLoginUnsuccessful() override;
    void messageComposeViewController_didFinishWithResult(int result) override;
    void CMDCallback_data_cmd(CMDHelper* request, const QVariant& data, const QString& cmd) override;

    // The account header: the user centre after a login.
    void loadAccountHeader();
    void onAccountClick();

    plat::TableView* tableViewSetting = nullptr;
    plat::View* viewAccount = nullptr;
    plat::ImageView* imgAccountIcon = nullptr;
    plat::Label* lblAccountName = nullptr;
    plat::Label* lblAccountPhone = nullptr;
    plat::Button* btnAccount = nullptr;

private:
    void doAfterLogin(std::function<void()> action);
    template <typename Page>
    void pushKept(QPointer<Page>& page);
    void forgetLoginAction();

    QList<QStringList> _maSetting;
    std::function<void()> _afterLogin;
    QPointer<MessageController> _message;
    QPointer<HelpController> _help;
    QPointer<FeedController> _feed;
    QPointer<AboutController> _about;
    QPointer<HelpSetRingController> _helpSetRing;
    plat::DelayedCall _smsCall;
};
