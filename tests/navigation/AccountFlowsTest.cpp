/*
 * Tests account-related helpers apart from the pages that use them: the poll for the ringtone
 * service's state, the message badge, the phone-number lookup and the messaging-app bridge. The
 * poll runs on a manual clock with its outgoing calls replaced by counters. The lookup talks to a
 * local server process, and its requests are read back from that server's log, while some replies
 * are handed straight to its callback to reach cases the server would not produce. Messages sent
 * to the other app are checked through the platform's record of outside calls.
 */
#include "tests/navigation/UpdateFixture.h"
#include "tests/support/RenderToPng.h"

#include "core/UserInfo.h"
#include "navigation/CrbtStatePoll.h"
#include "navigation/MessageBadge.h"
#include "navigation/PhoneNumberLookup.h"
#include "navigation/WxMessenger.h"
#include "platform/Clock.h"
#include "platform/Outside.h"
#include "platform/ui/Fonts.h"

#include <QUrlQuery>

namespace {

// Isolates the poll from the network: its three hooks only count, so a test sees how often it
// would query, cancel or refresh. Replies are supplied by calling its callback directly.
class PollFlows : public UpdateFixture
{
protected:
    void SetUp() override
    {
        UpdateFixture::SetUp();
        plat::Clock::setManual(true);
        poll = std::make_unique<CrbtStatePoll>();
        poll->sendQuery = [this] { ++queries; };
        poll->cancelQuery = [this] { ++cancels; };
        poll->refreshWizard = [this] { ++refreshes; };
        user = std::make_shared<UserInfo>();
        // The test and the global state share one record, so whatever the poll changes can be read
        // through user.
        Global::setUserInfo(user);
    }
    void TearDown() override
    {
        // The poll goes first, while the record, the clock and the counters its hooks write to are
        // all still in place.
        poll.reset();
        Global::setUserInfo(nullptr);
        plat::Clock::setManual(false);
        UpdateFixture::TearDown();
    }

    std::unique_ptr<CrbtStatePoll> poll;
    std::shared_ptr<UserInfo> user;
    int queries = 0;
    int cancels = 0;
    int refreshes = 0;
};

} // namespace

TEST_F(PollFlows, PollsEveryTwentySecondsAndGivesUpAfterSixtyQueries)
{
    poll->doStartTimerOnSearchCrbt();
    // The first query comes one full interval after the start, not at once: nothing at 19999 ms,
    // one query at 20000 ms.
    plat::Clock::advance(19999);
    EXPECT_EQ(queries, 0);
    plat::Clock::advance(1);
    EXPECT_EQ(queries, 1);
    // Fifty-nine more intervals bring the total to sixty. The poll is still running then, because
    // the last query may yet be answered.
    plat::Clock::advance(59 * 20000);
    EXPECT_EQ(queries, 60);
    EXPECT_EQ(refreshes, 0);
    EXPECT_TRUE(poll->isRunning());
    // The sixty-first tick sends no query. It refreshes the wizard once, stops the timer and sets
    // the tick count back to zero.
    plat::Clock::advance(20000);
    EXPECT_EQ(queries, 60);
    EXPECT_EQ(refreshes, 1);
    EXPECT_FALSE(poll->isRunning());
    EXPECT_EQ(poll->ticks(), 0);
    plat::Clock::advance(10 * 20000);
    EXPECT_EQ(queries, 60);
}

TEST_F(PollFlows, ARestartKeepsOneTimerAndTheSharedBudget)
{
    poll->doStartTimerOnSearchCrbt();
    plat::Clock::advance(10000);
    poll->doStartTimerOnSearchCrbt();
    // The restart at 10 s begins a new interval that ends at 30 s. Had the first timer survived,
    // it would have fired at 20 s as well and made two queries.
    plat::Clock::advance(20000);
    EXPECT_EQ(queries, 1);
    plat::Clock::advance(29 * 20000);
    EXPECT_EQ(queries, 30);
    // Thirty queries are used up and a restart does not return them. Of the next forty intervals
    // thirty send a query, the following one gives up, and the rest pass with the poll stopped.
    poll->doStartTimerOnSearchCrbt();
    plat::Clock::advance(40 * 20000);
    EXPECT_EQ(queries, 60);
    EXPECT_FALSE(poll->isRunning());
}

TEST_F(PollFlows, AStopResetsTheBudgetAndCancelsTheQuery)
{
    poll->doStartTimerOnSearchCrbt();
    plat::Clock::advance(5 * 20000);
    poll->doStopTimerOnSearchCrbt();
    EXPECT_EQ(cancels, 1);
    plat::Clock::advance(5 * 20000);
    EXPECT_EQ(queries, 5);
    poll->doStartTimerOnSearchCrbt();
    // Unlike a restart, an explicit stop gives back the full budget: the 5 earlier queries plus 60
    // new ones make 65.
    plat::Clock::advance(60 * 20000);
    EXPECT_EQ(queries, 65);
}

TEST_F(PollFlows, RepliesSetTheUserRecordAndAnOpenServiceStopsThePoll)
{
    // isCrbt and isDiy are what the reply says, userCrbt and userDiy what the record held before
    // it. The second line holds the expected outcome.
    struct Case
    {
        const char* name;
        bool isCrbt, isDiy, userCrbt, userDiy;
        bool alert, stops, crbtAfter, diyAfter;
    };
    // The alert belongs to the change from closed to open, so an already open service stops the
    // poll silently. When both are newly open, DIY stays false in the record. DIY alone is
    // recorded but keeps the poll running, since the ringtone service is still awaited.
    const QList<Case> cases{
        {"newly open", true, false, false, false, true, true, true, false},
        {"already open, diy newly open", true, true, true, false, false, true, true, true},
        {"both newly open: only the service is taken", true, true, false, false, true, true, true, false},
        {"diy newly open", false, true, false, false, false, false, false, true},
        {"nothing open", false, false, false, false, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows share one poll and one record, so each row sets its starting state explicitly.
        user->setIscrbt(c.userCrbt);
        user->setIsdiy(c.userDiy);
        refreshes = 0;
        poll->doStartTimerOnSearchCrbt();
        plat::Clock::advance(20000);
        poll->Callback_SearchCrbtStateFinished_isDiy(c.isCrbt, c.isDiy);
        NormAlertView* alert = topDialog<NormAlertView>();
        EXPECT_EQ(alert != nullptr, c.alert);
        if (alert) {
            EXPECT_EQ(textOf(alert->lblMsg), QStringLiteral("彩铃功能已开通成功，现在可以随心设置彩铃了"));
            EXPECT_EQ(refreshes, 1);
            alert->dismissAnimated(false);
            // Deferred deletions are not carried out by themselves here, as no event loop is
            // running. Forcing them now keeps this alert from being found by topDialog() in the
            // next row.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        EXPECT_EQ(poll->isRunning(), !c.stops);
        EXPECT_EQ(user->iscrbt(), c.crbtAfter);
        EXPECT_EQ(user->isdiy(), c.diyAfter);
        // Leaves the next row with no timer and a tick count of zero, also where the reply did not
        // stop the poll.
        poll->doStopTimerOnSearchCrbt();
    }
}

// Checks the pure arithmetic with given text widths, so the result does not depend on installed
// fonts.
TEST(MessageBadgeLayout, WidthFollowsTheTextUpToItsCap)
{
    struct Case
    {
        int count;
        qreal textWidth;
        MessageBadge::Layout expected;
    };
    // The label is the text width plus 6, capped at 28: 8 gives 14, while 30 would give 36 and is
    // cut to 28. The badge adds the label's margin on both sides, 5 for counts below ten and 4
    // from ten on, so 28 becomes 38 for count 9 and 36 for count 100. The three wider badges end
    // at x = 318; the narrowest starts at 292 and ends at 316.
    for (const Case& c : {Case{1, 8, {5, 14, 292, 24}}, Case{100, 30, {4, 28, 282, 36}},
                          Case{10, 16, {4, 22, 288, 30}}, Case{9, 22, {5, 28, 280, 38}}}) {
        SCOPED_TRACE(c.count);
        const MessageBadge::Layout got = MessageBadge::layoutFor(c.count, c.textWidth);
        EXPECT_EQ(got.labelX, c.expected.labelX);
        EXPECT_EQ(got.labelWidth, c.expected.labelWidth);
        EXPECT_EQ(got.badgeX, c.expected.badgeX);
        EXPECT_EQ(got.badgeWidth, c.expected.badgeWidth);
    }
}

TEST_F(PollFlows, BadgeLeavesAtZeroAndComesBackWithTheMeasuredWidth)
{
    auto* bar = new plat::View(nullptr, QRectF(0, 0, 320, 44));
    bar->setParent(window.get());
    bar->show();
    auto* badge = new MessageBadge(bar, QRectF(292, 3, 24, MessageBadge::kHeight));
    // A count of zero takes the badge out of its parent instead of just hiding it. Until it
    // returns, the bar does not own it.
    badge->doSetMsgCount(0);
    EXPECT_EQ(badge->parentWidget(), nullptr);
    badge->doSetMsgCount(123);
    ASSERT_EQ(badge->parentWidget(), bar);
    EXPECT_EQ(badge->lblMsgCount->text(), QStringLiteral("123"));
    // The width of 123 depends on the font in use, so the expected frame is derived from a
    // measurement in bold 13 rather than written as numbers.
    const qreal text = plat::Fonts::width(QStringLiteral("123"), plat::Fonts::bold(13));
    const MessageBadge::Layout layout = MessageBadge::layoutFor(123, text);
    EXPECT_EQ(badge->frame(), QRectF(layout.badgeX, 3, layout.badgeWidth, MessageBadge::kHeight));
    EXPECT_EQ(badge->lblMsgCount->frame().width(), layout.labelWidth);
    test::renderToPng(bar, QStringLiteral("message-badge"));
    // The badge is a child of the bar again, so deleting the bar deletes it too.
    delete bar;
}

// ---- the phone-number lookup against the stand-in server

namespace {

// Overrides nothing; it only gives the lookup a delegate to point to.
class LoginReceiver : public UserManagerDelegate
{
};

// The arguments of every getphonebyimsi the server saw.
QList<QUrlQuery> lookups(const test::RingServerProcess& server)
{
    // Log lines are split at tabs, and the arguments are the field right after the command name. A
    // line that ends with the name has no arguments and is skipped.
    QList<QUrlQuery> out;
    for (const QString& line : server.requestLog()) {
        const QStringList fields = line.split(u'\t');
        const int at = fields.indexOf(QStringLiteral("getphonebyimsi"));
        if (at >= 0 && at + 1 < fields.size())
            out << QUrlQuery(fields.at(at + 1));
    }
    return out;
}

// data is a plain QVariant so that tests can also pass a missing value, a list or a map with
// wrongly typed entries.
QVariantMap reply(int code, const QVariant& data)
{
    return {{QStringLiteral("code"), code}, {QStringLiteral("data"), data}};
}

// Sets up a logged-in user with an empty number on a device whose identity and own number are
// known, so a test can tell by the value where a number came from.
class Lookup : public UpdateFixture
{
protected:
    void SetUp() override
    {
        UpdateFixture::SetUp();
        plat::DeviceProfile::setValue(QStringLiteral("mcc"), QStringLiteral("460"));
        plat::DeviceProfile::setValue(QStringLiteral("mnc"), QStringLiteral("00"));
        plat::DeviceProfile::setValue(QStringLiteral("imsi"), QStringLiteral("460001234567890"));
        plat::DeviceProfile::setValue(QStringLiteral("phoneNumber"), QStringLiteral("13911112222"));
        user = std::make_shared<UserInfo>();
        Global::setUserInfo(user);
        Global::setLogined(true);
        lookup = std::make_unique<PhoneNumberLookup>(&login);
        // The log may already hold lookups from before the test. Remembering their count lets
        // sent() leave them out.
        before = lookups(*server).size();
    }
    void TearDown() override
    {
        lookup.reset();
        Global::setLogined(false);
        Global::setUserInfo(nullptr);
        UpdateFixture::TearDown();
    }

    // The lookups sent since the test began, once the last one was answered.
    QList<QUrlQuery> sent(int count)
    {
        // count is the total since the test began, not the number of new requests, so successive
        // calls pass 1, 2, 3 and 4. Seeing the request in the log is not enough, because the reply
        // may still be on its way; isRunning() covers that.
        EXPECT_TRUE(test::waitUntil([&] { return lookups(*server).size() >= before + count && !lookup->isRunning(); },
                                    30000));
        // After a time-out this still returns what has arrived, so callers must check the size
        // before indexing.
        return lookups(*server).mid(before);
    }

    // Declared before lookup, which holds its address, and therefore destroyed after it.
    LoginReceiver login;
    std::shared_ptr<UserInfo> user;
    std::unique_ptr<PhoneNumberLookup> lookup;
    int before = 0;
};

} // namespace

TEST_F(Lookup, AsksBySubscriberIdentityAndAnUnknownNumberChangesNothing)
{
    lookup->doBindPhoneWithImsi();
    const QList<QUrlQuery> asked = sent(1);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].queryItemValue("imsi"), QStringLiteral("460001234567890"));
    // The first question carries the subscriber identity alone: type 0 and no unikey.
    EXPECT_EQ(asked[0].queryItemValue("unikey"), QString());
    EXPECT_EQ(asked[0].queryItemValue("type"), QStringLiteral("0"));
    EXPECT_EQ(asked[0].queryItemValue("isbind"), QStringLiteral("1"));
    EXPECT_EQ(user->mobile(), QString());
}

TEST_F(Lookup, ANamedNumberIsLookedUpInItsPlaceOnceOnly)
{
    lookup->doBindPhoneWithImsi();
    sent(1);
    // Code 2 names a number to try instead of giving the result. The lookup then asks again with
    // type 1, sending that number both as imsi and as unikey.
    const QVariantMap named = reply(2, QVariantMap{{QStringLiteral("phone"), QStringLiteral("13800001111")}});
    lookup->CMDCallback_data_cmd(nullptr, named, QStringLiteral("getphonebyimsi"));
    QList<QUrlQuery> asked = sent(2);
    ASSERT_EQ(asked.size(), 2);
    EXPECT_EQ(asked[1].queryItemValue("imsi"), QStringLiteral("13800001111"));
    EXPECT_EQ(asked[1].queryItemValue("unikey"), QStringLiteral("13800001111"));
    EXPECT_EQ(asked[1].queryItemValue("type"), QStringLiteral("1"));
    EXPECT_EQ(asked[1].queryItemValue("isbind"), QStringLiteral("1"));

    // The same answer a second time must not start a third request, or a server that keeps naming
    // numbers would hold the lookup in a loop.
    lookup->CMDCallback_data_cmd(nullptr, named, QStringLiteral("getphonebyimsi"));
    EXPECT_FALSE(lookup->isRunning());
    // A new lookup may retry once again.
    lookup->doBindPhoneWithImsi();
    // Waits until the new lookup's own request is answered before the prepared reply is handed in.
    // The fourth request is then its one permitted retry.
    sent(3);
    lookup->CMDCallback_data_cmd(nullptr, named, QStringLiteral("getphonebyimsi"));
    EXPECT_EQ(sent(4).size(), 4);
}

TEST_F(Lookup, RepliesWithoutANumberLeaveTheRecordAlone)
{
    // In turn: no data, an empty number, a list instead of a map, a number sent as an integer
    // rather than text, a code other than 1 or 2 with a usable number, and a retry code without a
    // number to retry.
    const QList<QVariantMap> replies{
        reply(1, QVariant()),
        reply(1, QVariantMap{{QStringLiteral("phone"), QString()}}),
        reply(1, QVariantList{QStringLiteral("13800001111")}),
        reply(1, QVariantMap{{QStringLiteral("phone"), 13800001111LL}}),
        reply(3, QVariantMap{{QStringLiteral("phone"), QStringLiteral("13800001111")}}),
        reply(2, QVariantMap{{QStringLiteral("phone"), QString()}}),
    };
    for (const QVariantMap& r : replies)
        lookup->CMDCallback_data_cmd(nullptr, r, QStringLiteral("getphonebyimsi"));
    EXPECT_EQ(user->mobile(), QString());
    // The last reply has the retry code, so this also shows that an empty number starts no second
    // request.
    EXPECT_FALSE(lookup->isRunning());
}

TEST_F(Lookup, AFoundNumberBecomesTheUsersAndABindingLogsInAgain)
{
    lookup->CMDCallback_data_cmd(nullptr, reply(1, QVariantMap{{QStringLiteral("phone"), QStringLiteral("13800001111")},
                                                               {QStringLiteral("bindcode"), QStringLiteral("1")}}),
                                 QStringLiteral("getphonebyimsi"));
    // The number is in the record as soon as the callback returns, while the login that bindcode 1
    // sets off goes to the server and has to be waited for.
    EXPECT_EQ(user->mobile(), QStringLiteral("13800001111"));
    EXPECT_TRUE(test::waitUntil([&] {
        // The tabs on both sides make the search match a whole field, not a longer command that
        // merely contains login.
        for (const QString& line : server->requestLog().mid(0))
            if (line.contains(QStringLiteral("\tlogin\t")))
                return true;
        return false;
    }, 30000));
}

TEST_F(Lookup, WithoutTheCarrierTheOwnNumberFillsAnEmptyRecord)
{
    // Changing the network code to 99 makes the lookup skip the server. It starts no request and
    // falls back to the device's own number.
    plat::DeviceProfile::setValue(QStringLiteral("mnc"), QStringLiteral("99"));
    lookup->doBindPhoneWithImsi();
    EXPECT_FALSE(lookup->isRunning());
    EXPECT_EQ(user->mobile(), QStringLiteral("13911112222"));
    // The fallback only fills an empty record; a number already there stays as it is.
    user->setMobile(QStringLiteral("13000000000"));
    lookup->doBindPhoneWithImsi();
    EXPECT_EQ(user->mobile(), QStringLiteral("13000000000"));
}

// ---- the messaging app

namespace {

// Stands in for a page that sends messages and keeps whatever comes back, so tests can see which
// page was addressed.
class SendingPage : public WxReplyReceiver
{
public:
    void onReq(const QVariantMap& r) override { requests << r; }
    void onResp(const QVariantMap& r) override { responses << r; }
    QList<QVariantMap> requests;
    QList<QVariantMap> responses;
};

} // namespace

TEST(WxMessages, EachSendIsRecordedWithItsTextMessageAndScene)
{
    test::TempHome home;
    WxMessenger wx;
    SendingPage page;
    // The length is given explicitly, making the thumbnail exactly four bytes: 89 50 4E 47 in
    // hexadecimal.
    const QVariantMap media{{QStringLiteral("title"), QStringLiteral("铃声")},
                            {QStringLiteral("description"), QStringLiteral("好听的铃声")},
                            {QStringLiteral("thumbData"), QByteArray("\x89PNG", 4)}};
    wx.doSendWxText_text_wxScene(&page, QStringLiteral("你好"), WxMessenger::SceneSession);
    wx.doSendWxText_wxMediaMessage_wxScene(&page, media, WxMessenger::SceneTimeline);
    wx.doSendWxMusic_wxMediaMessage_wxScene(&page, media, WxMessenger::SceneSession);
    wx.doSendWxShare_wxMediaMessage_wxScene(&page, media, WxMessenger::SceneTimeline);

    const QVariantList records = plat::Outside::records();
    ASSERT_EQ(records.size(), 4);
    struct Expected
    {
        bool bText;
        QVariant text; // invalid: none
        bool withMessage;
        int scene;
    };
    // One row per call above, in the same order. The second call sends the description as text
    // along with the message, music has no text at all, and a share carries the description
    // although bText is false. Scene 0 is the session and 1 the timeline.
    const QList<Expected> expected{
        {true, QStringLiteral("你好"), false, 0},
        {true, QStringLiteral("好听的铃声"), true, 1},
        {false, QVariant(), true, 0},
        {false, QStringLiteral("好听的铃声"), true, 1},
    };
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const QVariantMap r = records[i].toMap();
        EXPECT_EQ(r.value("kind"), QStringLiteral("wxSendReq"));
        EXPECT_EQ(r.value("bText").toBool(), expected[i].bText);
        // A missing key yields an invalid QVariant, which equals the invalid one in the music row.
        EXPECT_EQ(r.value("text"), expected[i].text);
        EXPECT_EQ(r.contains("message"), expected[i].withMessage);
        EXPECT_EQ(r.value("scene").toInt(), expected[i].scene);
        if (expected[i].withMessage) {
            EXPECT_EQ(r.value("message").toMap().value("title"), QStringLiteral("铃声"));
            // The record keeps bytes as base64 text: the four thumbnail bytes become iVBORw==.
            EXPECT_EQ(r.value("message").toMap().value("thumbData"), QStringLiteral("iVBORw=="));
        }
    }
}

TEST(WxMessages, AnswersGoToTheLastSenderWhileItLives)
{
    WxMessenger wx;
    SendingPage first;
    // Held by pointer so that it can be destroyed in the middle of the test.
    auto second = std::make_unique<SendingPage>();
    test::TempHome home;
    wx.doSendWxText_text_wxScene(&first, QStringLiteral("a"), 0);
    wx.doSendWxText_text_wxScene(second.get(), QStringLiteral("b"), 0);
    // Both pages have sent something, but only the later sender is the receiver now, for answers
    // and for requests from the app alike.
    wx.onResp({{QStringLiteral("errCode"), 0}});
    wx.onReq({{QStringLiteral("type"), QStringLiteral("show")}});
    EXPECT_TRUE(first.responses.isEmpty());
    ASSERT_EQ(second->responses.size(), 1);
    EXPECT_EQ(second->responses[0].value("errCode").toInt(), 0);
    EXPECT_EQ(second->requests.size(), 1);
    second.reset();
    // With the last sender destroyed, the answer is dropped. It must neither reach the dead page
    // nor fall back to the earlier one.
    wx.onResp({{QStringLiteral("errCode"), -2}});
    EXPECT_TRUE(first.responses.isEmpty());
}
