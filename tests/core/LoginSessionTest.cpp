/*
 * Drives the sign-in against a stub server and checks what becomes of a command that needs a login
 * while none exists. Such a command is parked in LoginManager's single slot, the login request
 * goes out, and follow-up queries fill in the user. The parked command is then sent, or ends with
 * an invalid QVariant if the login fails. Each test sets a server handler, starts a command or
 * doLogin, and then waits on a recorder, because replies arrive through the event loop. Replies
 * marked as held stop the chain at a chosen point, so the state in between can be checked.
 */
#include <QCryptographicHash>
#include <QBuffer>
#include <QPointer>

#include "core/CarrierProcessorHook.h"
#include "core/CMDs.h"
#include "core/UserSPInfo.h"
#include "tests/core/CommandFixture.h"
#include "tests/support/TempHome.h"

#include <optional>

namespace {

// Counts callbacks instead of reacting to them, so a test can tell "called once" from "never
// called" and can wait for a count to change.
class RecordingSession : public UserManagerDelegate
{
public:
    void CallbackAfterLoginFinished() override { ++finished; }
    void CallbackOnLoginUnsuccessful() override { ++unsuccessful; }
    void CallbackAfterOpenCrbtFinished(const QVariant& data) override { openReplies << data; }
    void CallbackAfterUserIconLoadFinished() override { ++iconLoaded; }
    int finished = 0;
    int iconLoaded = 0;
    int unsuccessful = 0;
    QVariantList openReplies;
};

class RecordingCarrierHook : public CarrierProcessorHook
{
public:
    // Keeps the shared pointer itself, null included, so tests can compare identity with the
    // current user's information and recognise a choice made without any.
    void changeSPWithSPInfo(const std::shared_ptr<UserSPInfo>& spinfo) override { calls << spinfo; }
    QList<std::shared_ptr<UserSPInfo>> calls;
};

// Canned replies for one full successful sign-in. A test changes just the field it is about and
// calls handler() afterwards.
struct ChainReplies
{
    QByteArray login = R"({"code":1,"data":{"uid":"55","istruemobile":1}})";
    QByteArray state = R"({"code":1,"data":{"iscrbt":true,"isdiy":false}})";
    QByteArray spinfo = R"({"code":1,"data":{"res":1,"spcode":1,"areacode":"0755"}})";
    // When true the login reply is withheld until the test calls answerHeld(), which supplies the
    // reply actually sent.
    bool holdLogin = false;

    StubServer::Handler handler() const
    {
        // Captures a copy of the whole struct, so the handler outlives a temporary such as
        // ChainReplies(). It also means that changes made to the struct after handler() was called
        // have no effect.
        return [*this](const StubServer::Request& request) {
            const QString service = request.service();
            if (service == QLatin1String("login"))
                return StubServer::Response{200, login, holdLogin};
            if (service == QLatin1String("get_information"))
                return StubServer::Response{200, R"({"code":1,"data":{"list":[{"code":"p1","content":"t"}]}})"};
            if (service == QLatin1String("get_user_crbt_state"))
                return StubServer::Response{200, state};
            if (service == QLatin1String("get_crbt_spinfo"))
                return StubServer::Response{200, spinfo};
            // Any other service, the parked command's own included, succeeds with an empty list.
            return StubServer::Response{200, R"({"code":1,"data":{"list":[]}})"};
        };
    }
};

} // namespace

class LoginSessionTest : public CommandFixture
{
protected:
    void SetUp() override
    {
        CommandFixture::SetUp();
        CarrierProcessorHook::setInstance(&carrier);
    }
    void TearDown() override
    {
        // The base class tears down while the recording hook is still installed. The pointer has
        // to be cleared after that, because carrier dies with the fixture and the global instance
        // would outlive it.
        CommandFixture::TearDown();
        CarrierProcessorHook::setInstance(nullptr);
    }

    // Gives the first request for the service, or null if there was none. Callers dereference the
    // result at once, so look up a service only when it is known to have been requested.
    const StubServer::Request* find(const QString& service) const
    {
        for (const StubServer::Request& request : server.requests())
            if (request.service() == service)
                return &request;
        return nullptr;
    }

    RecordingCarrierHook carrier;
    RecordingSession session;
};

TEST_F(LoginSessionTest, ParkedRequestGoesOutAfterTheLoginChainAsSignedBefore)
{
    server.setHandler(ChainReplies().handler());
    // The premise of the test: with a user already logged in the command would have no reason to
    // wait.
    ASSERT_FALSE(Global::isLogined());

    CMDs::CMD_get_crbt_list_type(&receiver, 2);
    // The command sits in the slot as soon as the call returns, before any reply has been handled.
    EXPECT_EQ(LoginManager::instance()->cmdHelper() != nullptr, true);
    ASSERT_TRUE(test::waitUntil([&] { return !receiver.answers.isEmpty(); }));

    const QStringList services = server.services();
    // Five requests: login, get_information, get_user_crbt_state, get_crbt_spinfo and the parked
    // get_crbt_list. The first and last places are fixed, and the state query must precede the
    // spinfo query. get_information may come anywhere between, so its position is not checked.
    ASSERT_EQ(services.size(), 5) << services.join(',').toStdString();
    EXPECT_EQ(services.first(), QStringLiteral("login"));
    EXPECT_EQ(services.last(), QStringLiteral("get_crbt_list"));
    EXPECT_TRUE(services.contains(QStringLiteral("get_information")));
    EXPECT_LT(services.indexOf(QStringLiteral("get_user_crbt_state")), services.indexOf(QStringLiteral("get_crbt_spinfo")));

    const auto list = find(QStringLiteral("get_crbt_list"))->params();
    const auto login = find(QStringLiteral("login"))->params();
    // The parked command was built and signed before the login, so it carries uid 0 even though it
    // is sent after user 55 is known. Waiting does not rebuild its parameters. The spinfo query,
    // built during the chain, carries 55.
    EXPECT_EQ(list.value("uid"), QStringLiteral("0"));
    // For the same reason its timespan cannot be later than the login's. Equality is allowed since
    // both may be built in the same tick.
    EXPECT_LE(list.value("timespan").toLongLong(), login.value("timespan").toLongLong());
    EXPECT_EQ(find(QStringLiteral("get_crbt_spinfo"))->params().value("uid"), QStringLiteral("55"));

    ASSERT_EQ(receiver.answers.size(), 1);
    EXPECT_EQ(receiver.answers[0].data.toMap().value("code").toInt(), 1);
    EXPECT_TRUE(Global::isLogined());
    EXPECT_EQ(Global::getCurrentPUID(), 55);
    EXPECT_TRUE(Global::getUserInfo()->iscrbt());
    EXPECT_EQ(Global::getUserInfo()->spinfo()->areacode(), QStringLiteral("0755"));
    EXPECT_EQ(Global::getUserInfo()->dicAllDescription().value("p1").toString(), QStringLiteral("t"));
    // The last choice of carrier processor is made from the new information.
    ASSERT_FALSE(carrier.calls.isEmpty());
    // Compares pointers, not contents: the hook must receive the very object the current user
    // holds.
    EXPECT_EQ(carrier.calls.last(), Global::getUserInfo()->spinfo());
    // Sending the parked command empties the slot, so a later login cannot send it again.
    EXPECT_EQ(LoginManager::instance()->cmdHelper(), nullptr);
    // Waited for rather than checked at once, since the last hide may follow the answer. Equal
    // counts mean no loading view is left on screen.
    EXPECT_TRUE(test::waitUntil([&] { return hooks.loadingShown == hooks.loadingHidden; }));
}

TEST_F(LoginSessionTest, FailedLoginAnswersTheParkedRequestWithNone)
{
    ChainReplies replies;
    // Code 0 is a refused login, whereas the default reply has code 1.
    replies.login = R"({"code":0})";
    server.setHandler(replies.handler());

    CMDs::CMD_get_crbt_list_type(&receiver, 2);
    ASSERT_TRUE(test::waitUntil([&] { return !hooks.alerts.isEmpty(); }));
    // A copy, so its callbacks stay usable whatever later happens to the recorded list.
    const RecordingHooks::Alert alert = hooks.alerts.last();
    EXPECT_EQ(alert.title, QStringLiteral("提示"));
    EXPECT_EQ(alert.message, QStringLiteral("个人中心暂时无法登录"));
    EXPECT_EQ(alert.buttons, QStringList({QStringLiteral("取消"), QStringLiteral("重试")}));
    // While the alert is open the command stays parked, because the user may still choose to
    // retry.
    EXPECT_TRUE(receiver.answers.isEmpty());

    alert.answer(QStringLiteral("取消"), alert.tag);
    ASSERT_TRUE(test::waitUntil([&] { return !receiver.answers.isEmpty(); }));
    EXPECT_FALSE(receiver.answers[0].data.isValid());
    // Neither the follow-up queries nor the parked command may reach the server after a failed
    // login.
    EXPECT_EQ(server.services(), QStringList{QStringLiteral("login")});
    EXPECT_EQ(hooks.loadingShown, hooks.loadingHidden);
    // Gives any queued second answer a chance to arrive, so the count below proves the command
    // ended exactly once.
    QCoreApplication::processEvents();
    EXPECT_EQ(receiver.answers.size(), 1);
}

// The failure alert answered 取消, or ended from outside (a link): either way.
class LoginAlertGoes : public LoginSessionTest, public ::testing::WithParamInterface<bool>
{
};

TEST_P(LoginAlertGoes, TheAttemptEndsAndTheNextRequestThatWaitsForALoginGoesOutAfterOne)
{
    ChainReplies failing;
    failing.login = R"({"code":0})";
    server.setHandler(failing.handler());
    CMDs::CMD_get_crbt_list_type(&receiver, 2);
    ASSERT_TRUE(test::waitUntil([&] { return !hooks.alerts.isEmpty(); }));
    const RecordingHooks::Alert alert = hooks.alerts.last();
    ASSERT_EQ(alert.message, QStringLiteral("个人中心暂时无法登录"));

    // Both ways out must leave the same state: parked command answered, attempt over. If one of
    // them left the attempt marked as running, the next command would join a login that never
    // finishes.
    if (GetParam()) {
        ASSERT_TRUE(alert.ended);
        alert.ended(alert.tag);
    } else {
        alert.answer(QStringLiteral("取消"), alert.tag);
    }
    ASSERT_TRUE(test::waitUntil([&] { return !receiver.answers.isEmpty(); }));
    EXPECT_FALSE(receiver.answers[0].data.isValid()) << "the parked request ends with no answer";
    EXPECT_FALSE(UserManager::instance()->isLoggingIn());

    // The server now accepts logins, so the second command can only succeed if a fresh attempt is
    // started.
    server.setHandler(ChainReplies().handler());
    CMDs::CMD_get_crbt_list_type(&receiver, 2);
    ASSERT_TRUE(test::waitUntil([&] { return receiver.answers.size() == 2; }))
        << server.services().join(',').toStdString();
    EXPECT_EQ(receiver.answers[1].data.toMap().value("code").toInt(), 1);
    // One refused login and one accepted login. A count of 1 would mean the second command never
    // triggered its own attempt.
    EXPECT_EQ(server.services().count(QStringLiteral("login")), 2);
    EXPECT_EQ(server.services().last(), QStringLiteral("get_crbt_list"));
}

// The parameter is turned into a readable test name: false is "cancelled", true is "ended".
INSTANTIATE_TEST_SUITE_P(Answers, LoginAlertGoes, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "ended" : "cancelled"; });

TEST_F(LoginSessionTest, OfflineLoginFailureStillEndsTheParkedRequest)
{
    ChainReplies replies;
    replies.holdLogin = true;
    server.setHandler(replies.handler());
    CMDs::CMD_get_crbt_list_type(&receiver, 2);
    // The login must already be at the server before the network goes away, so that the failure
    // hits a running attempt.
    ASSERT_TRUE(test::waitUntil([&] { return server.heldCount() == 1; }));

    setNetworkUsable(false);
    server.answerHeld({200, R"({"code":0})"});
    ASSERT_TRUE(test::waitUntil([&] { return !receiver.answers.isEmpty(); }));
    EXPECT_FALSE(receiver.answers[0].data.isValid());
    // Offline, no alert is shown and so there is no button to end the attempt. The parked command
    // has to be ended by the failure itself.
    EXPECT_TRUE(hooks.alerts.isEmpty());
}

TEST_F(LoginSessionTest, CancellingAParkedRequestLeavesNoAnswerAndNoToast)
{
    ChainReplies replies;
    replies.holdLogin = true;
    server.setHandler(replies.handler());
    // This receiver does nothing with a request it gets, so the deletion checked at the end cannot
    // be its doing.
    receiver.onAnswer = [](CMDHelper*) {};

    // QPointer turns null when the command is destroyed, which is how the end of the test sees
    // that nothing leaked.
    QPointer<CMDHelper> parked = CMDs::CMD_get_crbt_list_type(&receiver, 2);
    ASSERT_TRUE(test::waitUntil([&] { return server.heldCount() == 1; }));
    EXPECT_EQ(hooks.loadingShown, 1);
    // Cancelling empties the slot and hides the loading view before it returns, hence the checks
    // without a wait.
    parked->cancelConnect();
    EXPECT_EQ(LoginManager::instance()->cmdHelper(), nullptr);
    EXPECT_EQ(hooks.loadingHidden, 1);

    // Cancelling the parked command does not cancel the login: the held reply still signs the user
    // in, but there is nothing left to send afterwards.
    server.answerHeld({200, ChainReplies().login});
    ASSERT_TRUE(test::waitUntil([] { return Global::isLogined(); }));
    QCoreApplication::processEvents();
    // processEvents() does not run deletions posted with deleteLater() at this level, so they are
    // delivered explicitly before the pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(receiver.answers.isEmpty());
    EXPECT_FALSE(server.services().contains(QStringLiteral("get_crbt_list")));
    EXPECT_TRUE(parked.isNull());
}

TEST_F(LoginSessionTest, NewParkedRequestDisplacesTheWaitingOneWhichGetsNone)
{
    ChainReplies replies;
    replies.holdLogin = true;
    server.setHandler(replies.handler());
    RecordingReceiver second;

    CMDs::CMD_get_crbt_list_type(&receiver, 2);
    CMDHelper* waiting = CMDs::CMD_get_uploadurl_filename(&second, QStringLiteral("a.m4r"));
    // The slot holds one command, and the newest wins.
    EXPECT_EQ(LoginManager::instance()->cmdHelper(), waiting);
    // The displaced command is answered while the login is still held, so it does not wait for the
    // outcome of the attempt.
    ASSERT_TRUE(test::waitUntil([&] { return receiver.answers.size() == 1; }));
    EXPECT_FALSE(receiver.answers[0].data.isValid());

    // One login attempt for both.
    ASSERT_TRUE(test::waitUntil([&] { return server.heldCount() == 1; }));
    server.answerHeld({200, ChainReplies().login});
    ASSERT_TRUE(test::waitUntil([&] { return second.answers.size() == 1; }));
    EXPECT_EQ(server.services().count(QStringLiteral("login")), 1);
    EXPECT_EQ(server.services().last(), QStringLiteral("get_uploadurl"));
}

TEST_F(LoginSessionTest, BackgroundLoginJoinsTheRunningAttemptAndKeepsItsReceiver)
{
    ChainReplies replies;
    replies.holdLogin = true;
    server.setHandler(replies.handler());
    // Starts the attempt with session as its receiver. The rest of the test checks that a second
    // login request does not take that place.
    UserManager::instance()->doLogin(&session);
    ASSERT_TRUE(test::waitUntil([&] { return server.heldCount() == 1; }));

    // A command that needs no parking starts a background login first.
    receiver.onAnswer = [](CMDHelper* request) { request->deleteLater(); };
    CMDs::CMD_get_play_ringid_filetype_type_source(&receiver, QStringLiteral("1"), 1, 1, 1);
    // The answer comes while the login is still held, which shows that this command was not
    // parked.
    ASSERT_TRUE(test::waitUntil([&] { return receiver.answers.size() == 1; }));
    EXPECT_EQ(server.services().count(QStringLiteral("login")), 1);

    server.answerHeld({200, ChainReplies().login});
    // Had the background login replaced the receiver, session would never hear of the end and this
    // wait would fail.
    ASSERT_TRUE(test::waitUntil([&] { return session.finished == 1; }));
}

TEST_F(LoginSessionTest, UnverifiedUserIsLoggedInWithoutTheServiceQueries)
{
    ChainReplies replies;
    // With istruemobile 0 the chain skips get_user_crbt_state and get_crbt_spinfo, and the login
    // finishes without them.
    replies.login = R"({"code":1,"data":{"uid":"8","istruemobile":0}})";
    server.setHandler(replies.handler());
    UserManager::instance()->doLogin(&session);
    ASSERT_TRUE(test::waitUntil([&] { return session.finished == 1; }));
    EXPECT_TRUE(Global::isLogined());
    // The login may finish before get_information reaches the server, so the second request is
    // waited for separately.
    ASSERT_TRUE(test::waitUntil([&] { return server.requests().size() == 2; }));
    EXPECT_EQ(server.services(), QStringList({QStringLiteral("login"), QStringLiteral("get_information")}));
}

TEST_F(LoginSessionTest, VerifiedUserIsLoggedInOnlyWithTheSpinfoReply)
{
    ChainReplies replies;
    replies.holdLogin = false;
    // The reply succeeds as a request (code 1) but carries res 1003 and no details. The login must
    // still finish.
    replies.spinfo = R"({"code":1,"data":{"res":1003}})";
    server.setHandler(replies.handler());
    UserManager::instance()->doLogin(&session);
    ASSERT_TRUE(test::waitUntil([&] { return session.finished == 1; }));
    EXPECT_TRUE(server.services().contains(QStringLiteral("get_crbt_spinfo")));
    // 1003: logged in, carrier processor chosen with no information.
    ASSERT_FALSE(carrier.calls.isEmpty());
    // The hook gets null although the user keeps a spinfo object holding the 1003. Code that needs
    // the reason must read it from the user, not from the hook.
    EXPECT_EQ(carrier.calls.last(), nullptr);
    EXPECT_EQ(Global::getUserInfo()->spinfo()->res(), 1003);
}

TEST_F(LoginSessionTest, BlacklistedUserGetsTheButtonlessAlertAndNoCallback)
{
    ChainReplies replies;
    // Code 1 with isblacklist 1: the request succeeds, yet nobody is logged in.
    replies.login = R"({"code":1,"data":{"uid":"8","isblacklist":1}})";
    server.setHandler(replies.handler());
    UserManager::instance()->doLogin(&session);
    // Joins the attempt started above, so one reply has to settle both the session and the parked
    // command.
    CMDs::CMD_get_crbt_list_type(&receiver, 2);
    ASSERT_TRUE(test::waitUntil([&] { return !receiver.answers.isEmpty(); }));
    EXPECT_FALSE(receiver.answers[0].data.isValid());
    ASSERT_EQ(hooks.alerts.size(), 1);
    EXPECT_EQ(hooks.alerts[0].message, QStringLiteral("暂时无法提供服务，请稍后再试！"));
    EXPECT_TRUE(hooks.alerts[0].buttons.isEmpty());
    // Neither count can be negative, so a zero sum means neither callback ran.
    EXPECT_EQ(session.finished + session.unsuccessful, 0);
    EXPECT_FALSE(Global::isLogined());
}

TEST_F(LoginSessionTest, ThirdFailureOffersOnlyTheAcknowledgement)
{
    ChainReplies replies;
    replies.login = R"({"code":0})";
    server.setHandler(replies.handler());
    UserManager::instance()->doLogin(&session);

    ASSERT_TRUE(test::waitUntil([&] { return hooks.alerts.size() == 1; }));
    // Choosing retry starts the second attempt on its own and shows a notice before the call
    // returns.
    hooks.alerts[0].answer(QStringLiteral("重试"), 1);
    EXPECT_TRUE(hooks.notices.contains(QStringLiteral("正在登录中")));
    ASSERT_TRUE(test::waitUntil([&] { return hooks.alerts.size() == 2; }));
    EXPECT_EQ(hooks.alerts[1].buttons.size(), 2);
    hooks.alerts[1].answer(QStringLiteral("取消"), 1);
    // Reported once after two failures: a failure followed by a retry is not passed on, only
    // giving up is.
    EXPECT_EQ(session.unsuccessful, 1);

    UserManager::instance()->doLogin(&session);
    ASSERT_TRUE(test::waitUntil([&] { return hooks.alerts.size() == 3; }));
    // The failures are counted across doLogin calls: one, a retry, a cancel, then a new login make
    // three. Cancelling therefore does not reset the count, and at the third the retry button is
    // gone.
    EXPECT_EQ(hooks.alerts[2].buttons, QStringList{QStringLiteral("知道了")});
    EXPECT_EQ(server.services().count(QStringLiteral("login")), 3);
}

TEST_F(LoginSessionTest, OpenCrbtRemembersOnlyTheTwoFunctionTypes)
{
    logIn();
    server.setHandler([](const StubServer::Request&) { return StubServer::Response{200, R"({"code":1,"res":1})"}; });
    // The null phone number must be left out of the request altogether, not sent as an empty
    // parameter.
    UserManager::instance()->doOpenCrbt_type_pwd_userphone(&session, 2, QStringLiteral("pw"), QString());
    ASSERT_TRUE(test::waitUntil([&] { return session.openReplies.size() == 1; }));
    EXPECT_EQ(UserManager::instance()->getExcuteType(), 2);
    EXPECT_FALSE(server.requests().last().params().contains(QStringLiteral("userphone")));

    UserManager::instance()->doOpenCrbt_type_pwd(&session, 3, QStringLiteral("pw"));
    ASSERT_TRUE(test::waitUntil([&] { return session.openReplies.size() == 2; }));
    // Type 3 is sent to the server like any other but is not remembered, so the 2 from the call
    // before stays.
    EXPECT_EQ(UserManager::instance()->getExcuteType(), 2);
    EXPECT_EQ(server.requests().last().params().value(QStringLiteral("type")), QStringLiteral("3"));
}

TEST_F(LoginSessionTest, UsersPictureIsFetchedAndKeptAsIconPng)
{
    // A stored icon that is no picture is dropped.
    writeFile(UserManager::iconFilePath(), "not a picture");
    // An unusual 4 by 3 size, so that the size checks below can only pass for this picture.
    QImage picture(4, 3, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");

    ChainReplies replies;
    // The picture address points back at the stub server, so the port is filled in at run time.
    replies.login = QStringLiteral(R"({"code":1,"data":{"uid":"8","picpath":"http://127.0.0.1:%1/pic.png"}})")
                        .arg(server.port())
                        .toUtf8();
    const auto chain = replies.handler();
    // The picture is held until the login has ended, so the state in between is seen.
    server.setHandler([&](const StubServer::Request& request) {
        return request.target.startsWith("/pic.png") ? StubServer::Response{200, {}, true} : chain(request);
    });
    UserManager::instance()->doLogin(&session);
    // Both conditions together show that the login finishes without waiting for the picture.
    ASSERT_TRUE(test::waitUntil([&] { return session.finished == 1 && server.heldCount() == 1; }));
    EXPECT_EQ(session.iconLoaded, 0);
    EXPECT_TRUE(Global::getUserInfo()->IMG().isNull());
    // The unreadable file is already gone before a replacement has arrived.
    EXPECT_FALSE(QFile::exists(UserManager::iconFilePath()));

    server.answerHeld({200, png});
    ASSERT_TRUE(test::waitUntil([&] { return session.iconLoaded == 1; }));
    EXPECT_EQ(Global::getUserInfo()->IMG().size(), QSize(4, 3));
    // Read back from disk, to prove that the stored file is a picture and not merely that memory
    // holds one.
    EXPECT_EQ(QImage(UserManager::iconFilePath()).size(), QSize(4, 3));
}

// A test's program ends with its home, the sign-in living on: a request of
// the sign-in still out then must not answer later and store its reply in
// the home that went.
TEST_F(LoginSessionTest, ARequestStillOutWhenATestsHomeGoesStoresNothingThere)
{
    // Holds get_information, a query that is still open when the home is removed, and lets the
    // rest of the chain through.
    server.setHandler([replies = ChainReplies()](const StubServer::Request& request) {
        if (request.service() == QLatin1String("get_information"))
            return StubServer::Response{200, {}, true};
        return replies.handler()(request);
    });
    // An optional, so the home can be destroyed in the middle of the test while the sign-in goes
    // on.
    auto testHome = std::make_optional<test::TempHome>();
    const QString gone = testHome->path();
    // Set again after the second home is in place, so that requests keep going to the stub server.
    plat::Settings::setOverride(QStringLiteral("host"), QStringLiteral("127.0.0.1"));
    plat::Settings::setOverride(QStringLiteral("port"), QString::number(server.port()));
    UserManager::instance()->doLogin(&session);
    ASSERT_TRUE(test::waitUntil([&] { return server.heldCount() == 1; }));

    // Removes the directory first, then points the paths back at the fixture's home, which the
    // tear-down still needs.
    testHome.reset();
    plat::Paths::setHome(home.path());
    // A usable list entry, so that a reply still being handled would have something to store.
    server.answerHeld({200, R"({"code":1,"data":{"list":[{"code":"p1","content":"t"}]}})"});
    // Ends on either outcome, the held connection closed or the directory back again. The check
    // that follows decides which one it was.
    ASSERT_TRUE(test::waitUntil([&] { return server.heldClosed() || QDir(gone).exists(); }));
    EXPECT_FALSE(QDir(gone).exists());
}
