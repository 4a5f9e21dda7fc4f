/*
 * Drives the commands from their arguments to the receiver's answer against a local stub server. A
 * CMDs function builds a command name and a JSON argument text; CMDHelper signs them, sends the
 * request or reads the cache file named after them, and hands the receiver the data, or an invalid
 * QVariant when there is none. Offline answers come before the CMDs call returns, whereas network
 * answers need waitUntil. The fixture's receiver and hooks record answers and loading toasts, so
 * the tests can demand exactly one answer and one toast end for each request.
 */
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QScopeGuard>
#include <QThread>
#include <atomic>

#include "core/CMDs.h"
#include "platform/Crypto.h"
#include "platform/Delivery.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Label.h"
#include "platform/ui/Window.h"
#include "shell/IPush.h"
#include "shell/PageBase.h"
#include "shell/PageShellHooks.h"
#include "shell/PushBaseController.h"
#include "tests/core/CommandFixture.h"
#include "tests/support/PageStackWindow.h"

namespace {

const QString kBase = QStringLiteral("http://127.0.0.1:8808/chimlorclientv2/phone.htm");

// Checks a request's hash against its decoded values, as the server does.
bool hashMatches(const StubServer::Request& request, const QByteArray& signKey)
{
    QMap<QString, QString> params = request.params();
    // The hash is taken out first, because it cannot be part of the text it was made from.
    const QString hash = params.take(QStringLiteral("hash"));
    QByteArray text;
    // QMap walks its keys in sorted order, and only the values are joined, without names or
    // separators: appid 10000001 followed by cid 0 gives 100000010. The sign key comes last.
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        text += it.value().toUtf8();
    text += signKey;
    return QCryptographicHash::hash(text, QCryptographicHash::Md5).toHex().toUpper() == hash.toLatin1();
}

} // namespace

// ----- signing

TEST(CommandSigning, AddressIsExactWithReservedCharactersAndChinese)
{
    const QVariantMap params{
        {"appid", "10000001"},  {"cid", "0"},           {"key", QStringLiteral("a&b=c+d#e 中/~")},
        {"service", "search_content"}, {"start", "0"}, {"timespan", "1700000000123"},
        {"uid", 0},            {"usercode", "F00D"},
    };
    // Escaping belongs to the address alone; the hash is made from the plain values. A space
    // becomes %20 and not a plus, and Chinese is escaped byte by byte as UTF-8. The sign key's own
    // reserved characters go into the hash and never into the address.
    EXPECT_EQ(CMDHelper::signAddress(kBase, params, QStringLiteral("Sk3y&=+#")),
              kBase + "?appid=10000001&cid=0&key=a%26b%3Dc%2Bd%23e%20%E4%B8%AD%2F~&service=search_content&start=0"
                      "&timespan=1700000000123&uid=0&usercode=F00D&hash=BA0D2F3E4A225E91532C86B36BEDDDD2");
}

TEST(CommandSigning, ActivityIdSortsFirstAndIsStillEscaped)
{
    // actid sorts ahead of appid, so the address no longer starts with the fixed fields. The hash
    // follows the same order, which makes the position matter to the server too.
    const QVariantMap params{
        {"actid", "7 x&"},        {"appid", "10000001"},        {"cid", "0"},       {"service", "act_info"},
        {"timespan", "1700000000123"}, {"uid", 42}, {"usercode", "F00D"},
    };
    EXPECT_EQ(CMDHelper::signAddress(kBase, params, QStringLiteral("Sk3y&=+#")),
              kBase + "?actid=7%20x%26&appid=10000001&cid=0&service=act_info&timespan=1700000000123&uid=42"
                      "&usercode=F00D&hash=E8C36FC591901AFD5AEDCE134FEDA567");
}

TEST(CommandSigning, Md5IsUpperCaseHexOfUtf8)
{
    // The digest is taken over the three UTF-8 bytes E4 B8 AD; another encoding of the same
    // character would give a different one.
    EXPECT_EQ(CMDHelper::getMD5(QStringLiteral("中")), QStringLiteral("AED1DFBC31703955E64806B799B67645"));
}

// Adds nothing to the shared fixture but gives these tests a suite name of their own, and it is
// the base of the toast tests further down.
class CMDHelperTest : public CommandFixture
{
};

TEST_F(CMDHelperTest, SignedAddressCarriesTheSigningFieldsAndReplacesArguments)
{
    logIn(QStringLiteral("42"));
    CMDHelper helper;
    // The arguments carry a uid and a service of their own. Both must give way to the logged-in
    // user 42 and the real command name, so a caller cannot override the signing fields.
    const QString address =
        helper.getChimLorCMDUri_args(QStringLiteral("A.S.3"), R"({"objIDs":"9","objType":0,"uid":"7","service":"x"})");
    ASSERT_TRUE(address.startsWith(Global::getBaseUrl() + "?appid=10000001&cid=0&objIDs=9&objType=0&service=A.S.3"));

    // The address is put into a request object so that params() decodes it just as it does for a
    // request the stub receives.
    StubServer::Request request;
    request.method = "GET";
    request.target = address.toUtf8();
    const auto params = request.params();
    EXPECT_EQ(params.value("uid"), "42");
    EXPECT_EQ(params.value("usercode"), Global::getDeviceIdentifier());
    EXPECT_FALSE(params.contains("spinfocode"));
    EXPECT_TRUE(hashMatches(request, kSignKey));
}

// ----- the reply cache

TEST_F(CMDHelperTest, CacheFileIsTheUpperCaseMd5OfCommandAndArguments)
{
    // The file name depends on the exact argument text. A different key order, or a number written
    // without quotes, would point to another file, so the tests that plant a cache file must spell
    // the text just as the command does.
    const QString args = R"({"toptype":"1","objtype":"2","superiorid":"","start":"0","records":"20"})";
    EXPECT_EQ(CMDHelper::cacheFilePath(QStringLiteral("get_toplist"), args),
              plat::Paths::caches() + "/VornKepSetup_Caches/Cache/F58B240AF053DD0D28120FFA03247B97.json");
}

TEST_F(CMDHelperTest, OnlyCodeOneRepliesAreCachedAndByteForByte)
{
    logIn();
    struct Case
    {
        QByteArray body;
        bool cached;
    };
    // The odd spacing, the escaped character and the final newline of the first body would be lost
    // if the reply were parsed and written again. Only the raw bytes pass the comparison below.
    const QList<Case> cases{
        {"{ \"code\" : 1 , \"data\":{\"list\":[\"\\u4e2d\"]} }\n", true},
        {"{\"code\":2,\"msg\":\"no\"}", false},
        {"not json", false},
        {"{}", false},
    };
    // Raised for every row, so each has its own arguments and its own cache file and cannot find
    // the one an earlier row left.
    int start = 0;
    for (const Case& c : cases) {
        server.setHandler([&](const StubServer::Request&) { return StubServer::Response{200, c.body}; });
        receiver.answers.clear();
        CMDs::CMD_search_content_key_keytype_restype_start_records_isCache_hasCache(
            &receiver, QStringLiteral("k"), QStringLiteral("1"), QStringLiteral("1"), ++start, 20, false, true);
        ASSERT_TRUE(test::waitUntil([&] { return !receiver.answers.isEmpty(); }));
        const QString file = CMDHelper::cacheFilePath(
            QStringLiteral("search_content"),
            QStringLiteral(R"({"key":"k","keytype":"1","restype":"1","start":"%1","records":"20"})").arg(start));
        EXPECT_EQ(QFile::exists(file), c.cached) << c.body.constData();
        if (c.cached) {
            EXPECT_EQ(readFile(file), c.body);
        }
        // A reply that is not worth caching is still answered, and just once.
        EXPECT_EQ(receiver.answers.size(), 1);
    }
}

TEST_F(CMDHelperTest, OfflineTopListIsAnsweredFromTheCacheAtOnce)
{
    logIn();
    const QString args = R"({"toptype":"1","objtype":"2","superiorid":"","start":"0","records":"20"})";
    // The folder has to exist before the test can plant a file in it.
    QDir().mkpath(CMDHelper::cacheFolder());
    writeFile(CMDHelper::cacheFilePath(QStringLiteral("get_toplist"), args), R"({"code":1,"data":{"total_count":3}})");
    setNetworkUsable(false);

    CMDHelper* request = CMDs::CMD_get_toplist_toptype_objtype_superiorid_start_records_isCache(
        &receiver, QStringLiteral("1"), QStringLiteral("2"), QString(), 0, 20, false);

    ASSERT_EQ(receiver.answers.size(), 1); // before the constructor returned
    EXPECT_TRUE(receiver.answers[0].fromCache);
    EXPECT_EQ(receiver.answers[0].data.toMap().value("data").toMap().value("total_count").toInt(), 3);
    ASSERT_NE(request, nullptr);
    // The request keeps the toptype it was asked with, here 1, as its objID, so a receiver can
    // tell which list was answered.
    EXPECT_EQ(request->objID(), 1);
    EXPECT_TRUE(server.requests().isEmpty());
    // An answer that needs no network must not flash a loading toast.
    EXPECT_EQ(hooks.loadingShown, 0);
}

TEST_F(CMDHelperTest, OfflineSearchIsAnsweredWithNoneAtOnceAndNothingIsSent)
{
    logIn();
    setNetworkUsable(false);
    CMDs::CMD_search_content_key_keytype_restype_start_records_isCache_hasCache(
        &receiver, QStringLiteral("k"), QStringLiteral("1"), QStringLiteral("1"), 0, 20, false, true);
    ASSERT_EQ(receiver.answers.size(), 1);
    // With no network and no cache file the receiver still gets its call, with an invalid
    // QVariant, and is not left waiting.
    EXPECT_FALSE(receiver.answers[0].data.isValid());
    // Lets a send that was merely queued take place, so that the empty request list below means
    // something.
    QCoreApplication::processEvents();
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(CMDHelperTest, UnreadableCacheFileCountsAsAMiss)
{
    logIn();
    const QString args = R"({"toptype":"5","objtype":"2","superiorid":"","start":"0","records":"20"})";
    QDir().mkpath(CMDHelper::cacheFolder());
    // The JSON is cut off, so the file exists but does not parse. It has to count as absent and
    // send the request to the server.
    writeFile(CMDHelper::cacheFilePath(QStringLiteral("get_toplist"), args), "{\"code\":1,");

    CMDs::CMD_get_toplist_toptype_objtype_superiorid_start_records_isCache(
        &receiver, QStringLiteral("5"), QStringLiteral("2"), QString(), 0, 20, true);
    ASSERT_TRUE(test::waitUntil([&] { return !receiver.answers.isEmpty(); }));
    EXPECT_EQ(server.requests().size(), 1);
    EXPECT_FALSE(receiver.answers[0].fromCache);

    // Offline, the same broken file gives an answer with none.
    receiver.answers.clear();
    // Written again because the server's reply above may have replaced the broken file.
    writeFile(CMDHelper::cacheFilePath(QStringLiteral("get_toplist"), args), "garbage");
    setNetworkUsable(false);
    CMDs::CMD_get_toplist_toptype_objtype_superiorid_start_records_isCache(
        &receiver, QStringLiteral("5"), QStringLiteral("2"), QString(), 0, 20, true);
    ASSERT_EQ(receiver.answers.size(), 1);
    EXPECT_FALSE(receiver.answers[0].data.isValid());
}

// ----- failures: exactly one answer each

TEST_F(CMDHelperTest, FailuresAnswerOnceAsTheyShould)
{
    logIn();
    // Keeps the two rows with a silent server short; they end only through the idle timeout.
    CMDHelper::setIdleTimeoutMs(200);
    struct Case
    {
        const char* name;
        StubServer::Response response;
        bool valid; // an answer that is not none
        int code;
    };
    // A bad status makes the body irrelevant, even one with code 1. A code of 0 is different: the
    // server did answer, so its data is passed on and the receiver judges the code. In the last
    // row the headers arrive but the reply never completes, so the timeout has to cover that stage
    // as well.
    const QList<Case> cases{
        {"status 500", {500, "{\"code\":1}"}, false, 0},
        {"status 404", {404, "nothing"}, false, 0},
        {"not JSON", {200, "<html>"}, false, 0},
        {"code 0", {200, "{\"code\":0,\"msg\":\"x\"}"}, true, 0},
        {"silent server", {200, "", true}, false, 0},
        {"head then silence", {200, "{\"code\":1}", false, true}, false, 0},
    };
    // A reply is never driven twice: Qt would warn of an internal problem.
    static QStringList warnings;
    warnings.clear();
    // Qt takes a plain function pointer here, so the lambda cannot capture anything; that is why
    // the list it fills is static.
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type == QtWarningMsg)
            warnings << text;
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.setHandler([&](const StubServer::Request&) { return c.response; });
        receiver.answers.clear();
        // Cleared for each row, since the checks below expect exactly one toast shown and one
        // hidden per request.
        hooks.loadingShown = hooks.loadingHidden = 0;
        CMDs::CMD_get_play_ringid_filetype_type_source(&receiver, QStringLiteral("1"), 1, 1, 1);
        ASSERT_TRUE(test::waitUntil([&] { return !receiver.answers.isEmpty(); }));
        // Nothing more may follow.
        CMDHelper::setIdleTimeoutMs(50);
        // Gives a second answer that is already queued the chance to arrive, for at most 300 ms,
        // before the answers are counted.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 300);
        CMDHelper::setIdleTimeoutMs(200);
        ASSERT_EQ(receiver.answers.size(), 1);
        EXPECT_EQ(receiver.answers[0].data.isValid(), c.valid);
        if (c.valid) {
            EXPECT_EQ(receiver.answers[0].data.toMap().value("code").toInt(), c.code);
        }
        EXPECT_EQ(hooks.loadingShown, 1);
        EXPECT_EQ(hooks.loadingHidden, 1);
        for (const QString& w : std::as_const(warnings))
            EXPECT_FALSE(w.contains(QStringLiteral("Internal problem"))) << w.toStdString();
        warnings.clear();
    }
    // Without this, the warnings of later tests would go on into the static list and not to the
    // usual output.
    qInstallMessageHandler(previous);
}

TEST_F(CMDHelperTest, FailedReadIsAnsweredFromItsCacheOnce)
{
    logIn();
    // The command adds the two logo sizes by itself; the caller passes only the position. They are
    // part of the cache file's name and must be written here too.
    const QString args = R"({"position":"3","logowidth":"320","logohigh":"130"})";
    QDir().mkpath(CMDHelper::cacheFolder());
    writeFile(CMDHelper::cacheFilePath(QStringLiteral("get_recommend"), args), R"({"code":1,"data":"old"})");
    server.setHandler([](const StubServer::Request&) { return StubServer::Response{503, ""}; });

    // With these flags the server is tried first, and the stored reply serves only once the 503
    // has come in.
    CMDHelper* request =
        CMDs::CMD_get_recommend_position_isCache_hasCache(&receiver, QStringLiteral("3"), false, true);
    // The position can be read before the answer arrives, so a receiver can tell several running
    // requests apart.
    EXPECT_EQ(request->position(), QStringLiteral("3"));
    ASSERT_TRUE(test::waitUntil([&] { return !receiver.answers.isEmpty(); }));
    EXPECT_TRUE(receiver.answers[0].fromCache);
    EXPECT_EQ(receiver.answers[0].data.toMap().value("data").toString(), QStringLiteral("old"));
    EXPECT_EQ(hooks.loadingHidden, 1);
}

TEST_F(CMDHelperTest, FailedChangeIsNeverAnsweredFromTheCache)
{
    logIn();
    QDir().mkpath(CMDHelper::cacheFolder());
    // Plants a stored success under the very name this command would use. Handing it out after the
    // 500 would tell the user that a change was made when it was not.
    writeFile(CMDHelper::cacheFilePath(QStringLiteral("set_user_spread"), R"({"phone":"139"})"), R"({"code":1})");
    server.setHandler([](const StubServer::Request&) { return StubServer::Response{500, ""}; });

    CMDs::CMD_set_user_spread_phone(&receiver, QStringLiteral("139"));
    ASSERT_TRUE(test::waitUntil([&] { return !receiver.answers.isEmpty(); }));
    EXPECT_FALSE(receiver.answers[0].data.isValid());
}

// ----- ownership

TEST_F(CMDHelperTest, ReceiverMayDeleteTheRequestInsideItsAnswer)
{
    logIn();
    // Deletes the request while it is still calling its receiver, so the request may not touch its
    // own members once that call returns.
    receiver.onAnswer = [](CMDHelper* request) { delete request; };
    CMDs::CMD_get_play_ringid_filetype_type_source(&receiver, QStringLiteral("1"), 1, 1, 1);
    ASSERT_TRUE(test::waitUntil([&] { return !receiver.answers.isEmpty(); }));

    // Also for an answer given at once: the constructor then returns null.
    setNetworkUsable(false);
    EXPECT_EQ(CMDs::CMD_get_play_ringid_filetype_type_source(&receiver, QStringLiteral("1"), 1, 1, 1), nullptr);
    // One answer from the network and one given offline. The deletion inside the callback caused
    // neither a repeat nor a loss.
    EXPECT_EQ(receiver.answers.size(), 2);
}

TEST_F(CMDHelperTest, CancelBeforeOrAfterTheAnswerIsSafeAndSilent)
{
    logIn();
    // The stub holds back its reply, so the request is still running when it is cancelled.
    server.setHandler([](const StubServer::Request&) { return StubServer::Response{200, "", true}; });
    receiver.onAnswer = [](CMDHelper*) {}; // keeps the request
    QPointer<CMDHelper> running = CMDs::CMD_get_play_ringid_filetype_type_source(&receiver, "1", 1, 1, 1);
    // Waits until the request has reached the server, so the cancel breaks a live connection and
    // not one still to be made.
    ASSERT_TRUE(test::waitUntil([&] { return server.requests().size() == 1; }));
    running->cancelConnect();
    // The toast ends with the cancel itself and does not wait for the object to be deleted.
    EXPECT_EQ(hooks.loadingHidden, 1);
    // The release is a deferred delete, which Qt does not carry out until control is back in an
    // event loop. Sending the event by hand makes the result visible to the QPointer right away.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(running.isNull());
    EXPECT_TRUE(receiver.answers.isEmpty());

    server.setHandler([](const StubServer::Request&) { return StubServer::Response{200, "{\"code\":1}"}; });
    QPointer<CMDHelper> answered = CMDs::CMD_get_play_ringid_filetype_type_source(&receiver, "1", 1, 1, 1);
    ASSERT_TRUE(test::waitUntil([&] { return !receiver.answers.isEmpty(); }));
    // The request has answered but still exists, because this receiver keeps it. Cancelling it
    // twice before the deferred delete runs must neither add an answer nor end the toast a second
    // time.
    answered->cancelConnect();
    answered->cancelConnect();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(answered.isNull());
    EXPECT_EQ(receiver.answers.size(), 1);
    EXPECT_EQ(hooks.loadingShown, hooks.loadingHidden);
}

TEST_F(CMDHelperTest, ReceiverThatDiedIsNotCalledAndTheRequestReleasesItself)
{
    logIn();
    auto gone = std::make_unique<RecordingReceiver>();
    QPointer<CMDHelper> request = CMDs::CMD_get_play_ringid_filetype_type_source(gone.get(), "1", 1, 1, 1);
    // The receiver dies after the request was started but before its answer. The request then has
    // nobody to release it and must do so itself.
    gone.reset();
    ASSERT_TRUE(test::waitUntil([&] { return request.isNull(); }));
    EXPECT_EQ(server.requests().size(), 1);
}

// An answer, and the end of the toast its request showed, reach a receiver
// that is an object through the delivery, which runs them as the step of
// the page the receiver belongs to.
TEST_F(CMDHelperTest, AnswerAndItsToastsEndAreDeliveredToAnObjectReceiver)
{
    logIn();
    struct ObjectReceiver : QObject, RecordingReceiver
    {
    };
    ObjectReceiver object;
    QList<QObject*> via;
    int inside = 0;
    // The hook stands in for whatever runs a call as a page's step, so it has to make the call
    // itself; otherwise no answer would arrive. The counter is above zero just while such a call
    // is running.
    plat::Delivery::setHook([&](QObject* to, const std::function<void()>& call) {
        via << to;
        ++inside;
        call();
        --inside;
    });
    // The hook refers to locals of this test, so it has to be removed on every way out, including
    // a failed ASSERT.
    const auto unhook = qScopeGuard([] { plat::Delivery::setHook({}); });
    bool answeredInside = false;
    object.onAnswer = [&](CMDHelper* request) {
        answeredInside = inside > 0;
        // Setting onAnswer makes this test responsible for releasing the request.
        request->deleteLater();
    };
    CMDs::CMD_get_play_ringid_filetype_type_source(&object, QStringLiteral("1"), 1, 1, 1);
    ASSERT_TRUE(test::waitUntil([&] { return !object.answers.isEmpty(); }));
    EXPECT_TRUE(answeredInside);
    EXPECT_EQ(via.count(&object), 2) << "the answer and the toast's end";
    EXPECT_EQ(hooks.loadingShown, hooks.loadingHidden);
}

// A request asked in a page's step, with that page covered by its answer:
// the toast ends as the asking page's step, so a notice of the top page
// stays, whether the page was covered before the ask (its toast never
// showed) or after it (every notice then ended from outside, as an
// interruption does), and whether an object of the page or of none receives
// the answer.
struct CoveredAsk
{
    const char* name;
    bool coveredBeforeTheAsk;
    bool pageReceives;
};

// GoogleTest finds this by argument type and prints the row's name in its messages in place of raw
// bytes.
void PrintTo(const CoveredAsk& row, std::ostream* os)
{
    *os << row.name;
}

// The base already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class ToastUnderCover : public CMDHelperTest, public ::testing::WithParamInterface<CoveredAsk>
{
protected:
    void SetUp() override
    {
        CMDHelperTest::SetUp();
        // Installed after the base set-up, so the real page hooks are in force here and toasts end
        // up in PageBase, where the test can count them.
        ShellHooks::setInstance(&shell);
        stack = test::PageStackWindow::open(window);
        ASSERT_NE(stack, nullptr);
    }
    void TearDown() override
    {
        // Ends the notices while their window is still there; only then is the window closed and
        // the base fixture taken down.
        PageBase::forceHiddeLoad();
        test::PageStackWindow::close(window, stack);
        CMDHelperTest::TearDown();
    }

    PageShellHooks shell;
    std::unique_ptr<plat::Window> window;
    PushBaseController* stack = nullptr;
};

TEST_P(ToastUnderCover, EndsAsTheAskingPagesStepAndLeavesTheTopPagesNotice)
{
    const CoveredAsk& row = GetParam();
    logIn();
    auto* bottom = new plat::ViewController(stack);
    auto* asker = new plat::ViewController(stack);
    auto* cover = new plat::ViewController(stack);
    stack->doPushViewController_animated(bottom, false);
    stack->doPushViewController_animated(asker, false);
    struct ObjectReceiver : QObject, RecordingReceiver
    {
        using QObject::QObject;
    };
    // An object created under the asking page belongs to that page and is deleted with it. The
    // fixture's plain receiver is no QObject, so it belongs to no page at all.
    RecordingReceiver* to = row.pageReceives ? new ObjectReceiver(asker) : &receiver;
    // The reply is held back until answerHeld, so the cover and the top page's notice can be put
    // in place while the request is running.
    server.setHandler([](const StubServer::Request&) { return StubServer::Response{200, {}, true}; });

    if (row.coveredBeforeTheAsk)
        stack->doPushViewController_animated(cover, false);
    // Makes the request as a step of the asking page, even in the rows where the cover already
    // lies over it. This ties the toast to that page and not to the one on top.
    IPush::actFor(asker, [&] { CMDs::CMD_get_play_ringid_filetype_type_source(to, QStringLiteral("1"), 1, 1, 1); });
    ASSERT_TRUE(test::waitUntil([&] { return server.heldCount() == 1; }));
    // The toast has to be up before the cover arrives. forceHiddeLoad then ends it from outside,
    // while the request still has an end of its own to deliver later.
    if (!row.coveredBeforeTheAsk) {
        ASSERT_TRUE(test::waitUntil([] { return PageBase::loadingCount() == 1; }));
        stack->doPushViewController_animated(cover, false);
        PageBase::forceHiddeLoad();
    }
    const QString notice = QStringLiteral("导入中...");
    PageBase::showLoading_noticeDetail_autoHidde(true, notice, false);
    // Exactly one notice is up, the top page's own. If the end of the request's toast were charged
    // to this page, the count would fall to 0 after the answer.
    ASSERT_TRUE(test::waitUntil([] { return PageBase::loadingCount() == 1; }));

    server.answerHeld({200, R"({"code":1,"data":{}})"});
    ASSERT_TRUE(test::waitUntil([&] { return !to->answers.isEmpty(); }));
    // The toast's end, queued with the answer, has run after this.
    bool flushed = false;
    plat::MainThread::post(QCoreApplication::instance(), [&] { flushed = true; });
    ASSERT_TRUE(test::waitUntil([&] { return flushed; }));

    EXPECT_EQ(PageBase::loadingCount(), 1) << "the top page's notice stays";
    // Looks for a fade already under way, which could make the notice disappear even though the
    // count is still right.
    EXPECT_FALSE(plat::Animation::isRunning(PageBase::loadingToast(), "alpha")) << "nor fades";
    EXPECT_EQ(PageBase::loadingLabel()->text(), notice);
}

// The rows cross the two flags, covered before or after the ask with a page's receiver or none.
// The names hold only letters, as GoogleTest allows no spaces or dashes in a generated test name.
INSTANTIATE_TEST_SUITE_P(Asks, ToastUnderCover,
                         ::testing::Values(CoveredAsk{"onTopToThePage", false, true},
                                           CoveredAsk{"onTopToNoPage", false, false},
                                           CoveredAsk{"underCoverToThePage", true, true},
                                           CoveredAsk{"underCoverToNoPage", true, false}),
                         [](const ::testing::TestParamInfo<CoveredAsk>& info) { return std::string(info.param.name); });

// ----- form POST

TEST_F(CMDHelperTest, UserInfoGoesAsFormPostWithTheHeadPictureAfterTheSignedBody)
{
    logIn();
    // The nickname holds an ampersand and an equals sign and the picture holds a plus, a slash and
    // padding; each would corrupt a form body if sent unescaped.
    CMDs::CMD_set_userinfo_istruemobile_nickname_email_mobile_headtype_headpic_picformat_isCache_hasCache(
        &receiver, 0, QStringLiteral("a&b=c"), QString(), QString(), 1, QStringLiteral("iVBO+/="),
        QStringLiteral("png"), false, false);
    ASSERT_TRUE(test::waitUntil([&] { return !receiver.answers.isEmpty(); }));
    ASSERT_EQ(server.requests().size(), 1);
    const StubServer::Request& request = server.requests()[0];
    EXPECT_EQ(request.method, "POST");
    // The target has no query: the signed fields travel in the body, hash included.
    EXPECT_EQ(request.target, "/chimlorclientv2/phone.htm");
    EXPECT_TRUE(request.body.startsWith("appid=10000001&"));
    EXPECT_TRUE(request.body.endsWith("&headpic=iVBO%2B%2F%3D"));
    EXPECT_EQ(request.params().value("nickname"), QStringLiteral("a&b=c"));
    // The head picture is not signed.
    StubServer::Request signedPart = request;
    // Cuts off the escaped picture, which follows the hash, so that what remains is just what was
    // signed. With the picture left in, the recomputed hash would not match.
    signedPart.body.chop(QByteArray("&headpic=iVBO%2B%2F%3D").size());
    EXPECT_TRUE(hashMatches(signedPart, kSignKey));
}

// ----- multipart upload

TEST(CommandUpload, MultipartBodyIsByteExact)
{
    // The length is given because the data starts with a zero byte; without it the array would end
    // before its first byte. The upload must treat the file as binary in the same way.
    const QByteArray body = CMDHelper::multipartBody(QStringLiteral("pol"), QStringLiteral("sig"),
                                                     QStringLiteral("a.m4r"), QByteArray("\x00\x01xy", 4));
    // The line breaks are CRLF, an empty line parts each header from its content, and the closing
    // boundary has two more dashes. The file bytes go in unescaped between them.
    const QByteArray expected = QByteArray("--ChimLortingUploadBoundary\r\n"
                                           "Content-Disposition: form-data; name=\"policy\"\r\n"
                                           "\r\n"
                                           "pol\r\n"
                                           "--ChimLortingUploadBoundary\r\n"
                                           "Content-Disposition: form-data; name=\"signature\"\r\n"
                                           "\r\n"
                                           "sig\r\n"
                                           "--ChimLortingUploadBoundary\r\n"
                                           "Content-Disposition: form-data; name=\"file\"; filename=\"a.m4r\"\r\n"
                                           "Content-Type:application/octet-stream\r\n"
                                           "\r\n")
        + QByteArray("\x00\x01xy", 4)
        + QByteArray("\r\n--ChimLortingUploadBoundary--\r\n");
    EXPECT_EQ(body, expected);
    EXPECT_EQ(CMDHelper::multipartContentType(), QByteArray("multipart/form-data; boundary=ChimLortingUploadBoundary"));
}

TEST_F(CMDHelperTest, UploadSendsTheBodyWithItsHeadersAndReportsProgress)
{
    const QString path = home.filePath(QStringLiteral("tone.m4r"));
    const QByteArray bytes(300 * 1024, 'z');
    writeFile(path, bytes);
    server.setHandler([](const StubServer::Request&) { return StubServer::Response{200, "{\"code\":200}"}; });
    hooks.loadingShown = 1; // the caller's toast

    // The signature is passed before the policy here, while multipartBody takes the policy first.
    // Both are plain strings, so the compiler would not notice a swap.
    CMDs::CMD_do_upload_url_signature_policy_filePath(
        &receiver, QStringLiteral("http://127.0.0.1:%1/upload").arg(server.port()), QStringLiteral("sig"),
        QStringLiteral("pol"), path);
    ASSERT_TRUE(test::waitUntil([&] { return !receiver.answers.isEmpty(); }));

    ASSERT_EQ(server.requests().size(), 1);
    const StubServer::Request& request = server.requests()[0];
    // The name sent is only the last part of the path, tone.m4r, and not the folder on the user's
    // machine.
    const QByteArray expected = CMDHelper::multipartBody("pol", "sig", "tone.m4r", bytes);
    EXPECT_EQ(request.body, expected);
    EXPECT_EQ(request.headers.value("content-type"), CMDHelper::multipartContentType());
    EXPECT_EQ(request.headers.value("content-length"), QByteArray::number(expected.size()));
    EXPECT_EQ(receiver.answers[0].cmd, QStringLiteral("do_upload"));
    EXPECT_EQ(receiver.answers[0].data.toMap().value("code").toInt(), 200);
    ASSERT_FALSE(receiver.progress.isEmpty());
    // Progress is counted over the whole multipart body and not just the 300 KB of the file, so
    // the last report has both values equal to the content length.
    EXPECT_EQ(receiver.progress.last(), qMakePair(qint64(expected.size()), qint64(expected.size())));
    EXPECT_EQ(hooks.loadingHidden, 1);
}

TEST_F(CMDHelperTest, UploadOfAMissingFileAnswersNone)
{
    CMDs::CMD_do_upload_url_signature_policy_filePath(&receiver, QStringLiteral("http://127.0.0.1:1/u"), "s", "p",
                                                      home.filePath(QStringLiteral("missing.m4r")));
    // No waiting is needed: a file that cannot be read is answered before the call returns, and
    // still as an answer, so the caller is not left hanging.
    ASSERT_EQ(receiver.answers.size(), 1);
    EXPECT_FALSE(receiver.answers[0].data.isValid());
}

// ----- a worker thread with its own event loop

TEST_F(CMDHelperTest, RequestRunsOnAWorkerThread)
{
    logIn();
    QThread worker;
    worker.start();
    std::atomic<bool> answered{false};
    std::atomic<bool> onWorker{false};
    // Written without the fixture's recorder, because it is called on the worker while the test
    // reads the results on the main thread; hence the atomic flags.
    struct WorkerReceiver : CMDDelegate
    {
        std::atomic<bool>* answered;
        std::atomic<bool>* onWorker;
        QThread* thread;
        // The thread check is stored before the answered flag. The main thread waits for that flag
        // and then reads the other, so the reverse order could let it read too early.
        void CMDCallback_data_cmd(CMDHelper* request, const QVariant& data, const QString&) override
        {
            *onWorker = QThread::currentThread() == thread && data.toMap().value("code").toInt() == 1;
            // Deferred to the event loop of the thread the request lives on, which is still
            // running at this point.
            request->deleteLater();
            *answered = true;
        }
    } workerReceiver;
    workerReceiver.answered = &answered;
    workerReceiver.onWorker = &onWorker;
    workerReceiver.thread = &worker;
    auto* context = new QObject;
    // An object living on the worker makes invokeMethod queue the lambda there, so the request is
    // created on the worker and its reply is handled there too.
    context->moveToThread(&worker);
    QMetaObject::invokeMethod(context, [&] {
        CMDs::CMD_del_crbt_setting_ringid_caller_issyn(&workerReceiver, QStringLiteral("5"), QString(), 1);
    });
    ASSERT_TRUE(test::waitUntil([&] { return answered.load(); }));
    EXPECT_TRUE(onWorker.load());
    // The object is deleted on its own thread while the loop is still running. The blocking call
    // makes sure this is done before quit().
    QMetaObject::invokeMethod(context, [context] { delete context; }, Qt::BlockingQueuedConnection);
    worker.quit();
    // The thread must have finished before the QThread leaves scope, since Qt aborts the program
    // when a running one is destroyed.
    worker.wait();
}
