/*
 * Each test run brings one page to the point where it asks the user something, then opens a link
 * while the question is still unanswered. The fixture's ask() drives the real page up to its
 * dialog, sheet or alert and stops there. The test body then records what has been sent and done
 * so far, delivers the link, and compares against those records once the studio is up. The order
 * matters: records taken before the question was raised would also count the page's own traffic.
 */
#include "account/pages/UserCenterController.h"
#include "catalogue/pages/SetAsActions.h"
#include "tests/scenarios/StudioLeaving.h"

namespace {

using namespace studioscenario;

// A link arrives over a page outside the studio while the page asks
// something: the question goes with the link and does nothing, the link's
// studio stays on top, and what the question would have done is never done.
enum class Asking {
    // 个人中心 → 修改: "请输入新的昵称", a new name typed.
    Nickname,
    // A friend template's page: the "设定联系人 / 取消" sheet.
    FriendSheet,
    // The library's 振铃 tone set as the call ringtone: "铃声设置成功！是否立即进行桌面刷新…".
    RefreshQuestion,
};

// One row of the table: the question to raise, and a name used both in the test's name and in
// failure output.
struct LinkOverPage
{
    const char* name;
    Asking asking;
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the same
// namespace as the row type.
void PrintTo(const LinkOverPage& row, std::ostream* os)
{
    *os << row.name;
}

class LinkOverPageTest : public StudioLeaving, public ::testing::WithParamInterface<LinkOverPage>
{
protected:
    // A fatal assertion in here returns from this function only, so callers need
    // ASSERT_NO_FATAL_FAILURE to stop as well.
    void ask(Asking asking)
    {
        switch (asking) {
        case Asking::Nickname: {
            app.tap(app.home()->btnMenu());
            auto* menu = qobject_cast<AccountHomeController*>(app.hub()->getMenuController()->leftViewController());
            ASSERT_TRUE(menu && menu->btnAccount);
            app.tap(menu->btnAccount);
            ASSERT_TRUE(app.waitForTopPage(QStringLiteral("UserCenterController")));
            auto* centre = qobject_cast<UserCenterController*>(app.topPage());
            app.tap(centre->btnNickname);
            InputAlertView* dialog = shownInputAlert();
            ASSERT_NE(dialog, nullptr);
            EXPECT_TRUE(test::alertSays(QStringLiteral("请输入新的昵称")));
            // The typed name stays unconfirmed, so a later set_userinfo could only come from the
            // dialog being accepted.
            dialog->txtField()->setText(QStringLiteral("链接前的昵称"));
            break;
        }
        case Asking::FriendSheet: {
            app.tap(app.home()->btnUserManager);
            auto* friends = qobject_cast<FriendManagerController*>(app.home()->friendManager());
            ASSERT_TRUE(friends && friends->friendList());
            ZETFriendItem* item = nullptr;
            // With no break, the !item test keeps the first match: for tids 5, -1, -8, -3, -4 the
            // item with -3 is taken.
            for (ZETFriendItem* candidate : friends->friendList()->items())
                if (!item && candidate->tid < -1 && candidate->tid != -8)
                    item = candidate;
            ASSERT_NE(item, nullptr);
            app.tap(item->viewTap);
            ASSERT_TRUE(app.waitForTopPage(QStringLiteral("FriendDetailController")));
            app.tap(qobject_cast<FriendDetailController*>(app.topPage())->btnEdit);
            EXPECT_EQ(steps::sheetEntries(), (QStringList{QStringLiteral("设定联系人"), QStringLiteral("取消")}));
            break;
        }
        case Asking::RefreshQuestion: {
            RingListController* list = openRingList(CallTone);
            ASSERT_NE(list, nullptr);
            const TrackInfoPtr track = pressMenu(list, firstToneRow(list), QStringLiteral("设为电话铃声"));
            ASSERT_TRUE(track);
            // Two alerts come in turn and are told apart by tag: this confirmation, then the
            // restart question once the download has been acted on.
            NormAlertView* confirm = steps::topAlert();
            ASSERT_TRUE(confirm && confirm->tag() == SetAsActions::kTagDefault);
            app.tap(confirm->btnDetermine);
            ASSERT_TRUE(actedAfterDownload(list, track));
            ASSERT_TRUE(waitUntil([] { return steps::topAlert() && steps::topAlert()->tag() == SetAsActions::kTagRestart; }));
            EXPECT_TRUE(test::alertSays(SetAsActions::kRestartMessage));
            break;
        }
        }
    }
};

TEST_P(LinkOverPageTest, TheQuestionGoesWithTheLinkAndDoesNothing)
{
    const LinkOverPage& row = GetParam();
    start(true);
    ASSERT_NO_FATAL_FAILURE(ask(row.asking));
    // The command log's length is the mark: with 12 entries here and 15 later, mid(12) below looks
    // at the last three.
    const QStringList before = app.commands();
    const int restarts = int(test::AppScenario::outsideRecords(QStringLiteral("restartHomeScreen")).size());

    ASSERT_TRUE(app.delegate()->application_openURL_sourceApplication_annotation(kNamedLink, QString()));
    ASSERT_TRUE(app.waitForTopPage(QStringLiteral("PageRingDIY")));
    PageRingDIY* s = studio();
    ASSERT_TRUE(backgroundLoaded(s, 1000));
    // Whatever the studio itself says is acknowledged; nothing of the page
    // under it comes back meanwhile or after.
    for (int step = 0; step < 4 && questionsOnScreen() > 0; ++step) {
        EXPECT_TRUE(steps::sheetEntries().isEmpty()) << "the page's sheet over the link's studio";
        EXPECT_EQ(shownInputAlert(), nullptr) << "the page's dialog over the link's studio";
        NormAlertView* alert = steps::topAlert();
        // Only a single-button alert is tapped away. Anything else ends the loop unanswered, to be
        // counted by the check below.
        if (!alert || !alert->btnOnly)
            break;
        app.tap(alert->btnOnly);
        app.advance(500);
    }
    // Time passes first, so that a question raised with a delay is still caught.
    app.advance(2000);
    EXPECT_EQ(questionsOnScreen(), 0) << topAlertText();
    EXPECT_EQ(app.topPage(), s);
    // A first visit shows the studio's help.
    closeHelp(s);
    EXPECT_FALSE(app.hub()->isControllerExist(QStringLiteral("ContactHomeController")))
        << "the sheet's picker opened over the link's studio";
    EXPECT_FALSE(PageBase::lockOverlay() && PageBase::lockOverlay()->isVisible());
    // Being the top page is not enough, since an overlay could still cover the button and take the
    // tap.
    EXPECT_TRUE(underFinger(s->btnBottomLeft))
        << "the link's studio answers, not "
        << s->btnBottomLeft->window()->childAt(s->btnBottomLeft->mapTo(s->btnBottomLeft->window(), s->btnBottomLeft->rect().center()))->metaObject()->className();
    EXPECT_FALSE(app.commands().mid(before.size()).contains(QStringLiteral("set_userinfo")))
        << "the nickname dialog sent its name";
    EXPECT_EQ(test::AppScenario::outsideRecords(QStringLiteral("restartHomeScreen")).size(), restarts)
        << "the home screen restarted";

    // Back leaves the link's studio for the page under it, nothing asked.
    app.tap(s->btnBack);
    // The lambda only compares the pointer, so it holds even if the studio page has been destroyed
    // by then.
    EXPECT_TRUE(waitUntil([&] { return app.topPage() != s; }, 20000));
    EXPECT_EQ(questionsOnScreen(), 0) << topAlertText();
}

// The row names become part of the test names, so they must be unique and use only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Pages, LinkOverPageTest,
                         ::testing::Values(LinkOverPage{"nicknameDialog", Asking::Nickname},
                                           LinkOverPage{"friendSheet", Asking::FriendSheet},
                                           LinkOverPage{"libraryRefreshQuestion", Asking::RefreshQuestion}),
                         [](const ::testing::TestParamInfo<LinkOverPage>& info) { return std::string(info.param.name); });

} // namespace
