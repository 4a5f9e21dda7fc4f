/*
 * Opens the program's browser page on pages of a local server and checks what passes between page
 * and program in both directions. Page scripts post messages through jsBridge, the program acts on
 * them, and the tests read the effects from the host page, the top page, the action sheet and the
 * recorded WeChat sends. What a page saw comes back as requests to /webapp/report, read from the
 * log of the server that served it. Messages are handled in order, so several tests post a toolbar
 * message last and wait for its effect before checking the others. The last two tests open no page
 * in this process: one starts a child to watch the engine load, the other checks the origin and
 * escaping rules directly.
 */
#include "tests/account/AccountScenario.h"

#include "account/pages/ZetJSBridge.h"
#include "account/pages/ZetWebViewController.h"
#include "navigation/RootViewController.h"
#include "platform/DeviceProfile.h"
#include "platform/NotificationCenter.h"
#include "platform/Outside.h"
#include "platform/Settings.h"
#include "platform/ui/Button.h"
#include "platform/ui/WebView.h"
#include "shell/ZETActionSheet.h"
#include "tests/support/RenderToPng.h"
#include "tests/support/RingServerProcess.h"
#include "tests/support/EndsWithTestProgram.h"

#include <QApplication>
#include <QImage>
#include <QFile>
#include <QProcess>
#include <QUrlQuery>

using account::AccountScenario;
using test::LogCapture;
using test::waitUntil;

namespace {

// The real engine starts slowly on a busy machine.
constexpr int kPageMs = 60000;

// Goes through the application's widgets, as the sheet need not be a child of the page under test.
// An empty list is how the tests tell that no sheet is up.
QStringList sheetTitles()
{
    QStringList titles;
    for (QWidget* w : QApplication::allWidgets())
        if (auto* sheet = qobject_cast<ZETActionSheet*>(w); sheet && sheet->isShowing())
            for (plat::Button* b : sheet->buttons())
                titles << b->title();
    return titles;
}

// Returns false when no showing sheet has a button of that title. Callers wait for the title
// through sheetTitles() first.
bool tapSheet(const QString& title)
{
    for (QWidget* w : QApplication::allWidgets())
        if (auto* sheet = qobject_cast<ZETActionSheet*>(w); sheet && sheet->isShowing())
            for (plat::Button* b : sheet->buttons())
                if (b->title() == title) {
                    // The function returns straight after the tap: the widget list holds plain
                    // pointers taken earlier, and a tap that closes the sheet could leave some of
                    // them dangling.
                    b->sendTap();
                    return true;
                }
    return false;
}

// The decoded arguments of the reports a server's page sent.
QList<QUrlQuery> reports(const QStringList& log)
{
    QList<QUrlQuery> found;
    for (const QString& line : log) {
        const QStringList fields = line.split(QLatin1Char('\t'));
        // The third tab-separated field is the path and the fourth the query. The size check keeps
        // at(3) in range, so a request line with fewer fields is skipped.
        if (fields.size() > 3 && fields.at(2) == QLatin1String("/webapp/report"))
            found << QUrlQuery(fields.at(3));
    }
    return found;
}

// Values are compared after percent-decoding, so callers give the text as the page had it. Within
// one report only the first value of the key counts; the reports of the whole log are searched, so
// a match may stem from an earlier load.
bool reported(const QStringList& log, const QString& key, const QString& value)
{
    for (const QUrlQuery& q : reports(log))
        if (q.queryItemValue(key, QUrl::FullyDecoded) == value)
            return true;
    return false;
}

// Keeps only the sends to WeChat among the recorded outside actions; a record without a kind does
// not match and is left out.
QList<QVariantMap> wechatSends()
{
    QList<QVariantMap> sends;
    for (const QVariant& r : plat::Outside::records())
        if (r.toMap().value(QStringLiteral("kind")) == QLatin1String("wxSendReq"))
            sends << r.toMap();
    return sends;
}

// Fixture for the browser page tests: it starts the program with a messaging app present and
// offers the ways to open a page and to name one on the program's own server.
class WebHost : public AccountScenario
{
protected:
    void SetUp() override
    {
        // Set before start(), so the value is already there when the program comes up.
        app.setProfileValue(QStringLiteral("messagingApp"), true);
        start();
    }

    // Goes through the hub as the program does. The check inside is an EXPECT because gtest's
    // ASSERT needs a function returning void; the cast gives null if another page is on top, so
    // each caller asserts the result before using it.
    ZetWebViewController* open(const QString& address)
    {
        app.hub()->openInnerBrowser(address);
        EXPECT_TRUE(app.waitForTopPage(QStringLiteral("ZetWebViewController")));
        return qobject_cast<ZetWebViewController*>(app.topPage());
    }

    // The query is appended as it stands. An empty one still leaves the question mark, which
    // changes nothing for the checks on the path.
    QString page(const QString& query)
    {
        return app.server().baseUrl() + QStringLiteral("/webapp/bridge.html?") + query;
    }

    // Compares the exact class name from the meta-object, so the studio page's header is not
    // needed here. A class derived from it would not match, and no top page gives false.
    bool studioAsked() const
    {
        return app.topPage() && QLatin1String(app.topPage()->metaObject()->className()) == QLatin1String("PageRingDIY");
    }
};

} // namespace

// The same share is seen twice: first while the studio covers the host, where it is only stored,
// then with the host on top, where it raises the sheet.
TEST_F(WebHost, TheServersPageAsksForTheStudioAShareAndTheToolbarAndTheProgramDoesIt)
{
    ZetWebViewController* host = open(page(QStringLiteral("post=openDiy,share,hideToolbar")));
    ASSERT_NE(host, nullptr);
    // Measured while the toolbar still shows. Hiding the toolbar must give its 44 to the web view,
    // which is the sum checked below.
    const qreal fullHeight = host->mainWebView->height();
    ASSERT_TRUE(waitUntil([&] { return reported(app.requestLog(), QStringLiteral("bridge"), QStringLiteral("program")); }, kPageMs))
        << "the program's bridge script reached the page";
    // Taken one at a time in order: the toolbar's goes last.
    ASSERT_TRUE(waitUntil([&] { return host->_footerView->isHidden(); }, kPageMs));
    // The page's object arrives as text with bare keys and single-quoted strings, not as JSON, so
    // the comparison is with that exact spelling.
    EXPECT_EQ(Global::getTmpArgs().toString(), QStringLiteral("{id:12,name:'我的歌',style:'rock'}"));
    EXPECT_TRUE(studioAsked());
    EXPECT_EQ(host->mainWebView->height(), fullHeight + 44);
    EXPECT_TRUE(waitUntil([&] { return host->_btnRefresh->isEnabled(); }, kPageMs))
        << "a message from the page is no load: the page can be refreshed";
    // The share came once the studio covered the page: taken, but no sheet over the studio.
    EXPECT_EQ(host->shareURL, QStringLiteral("http://127.0.0.1/share/12"));
    EXPECT_TRUE(sheetTitles().isEmpty());

    // Back on the page, its share raises the sheet.
    app.hub()->doPopToViewController_animated(host, false);
    ASSERT_EQ(app.topPage(), host);
    // The script runs inside the page, where infos is the page's own object; the program sees an
    // ordinary message from it.
    host->mainWebView->runScript(QStringLiteral("jsBridge.postNotification('share', infos.share);"));
    ASSERT_TRUE(waitUntil([&] { return sheetTitles().contains(ZetWebViewController::kShareToMoments); }, kPageMs));
    ASSERT_TRUE(tapSheet(ZetWebViewController::kShareToMoments));
    // Exactly one send: the share taken under the studio must not have gone out on its own.
    ASSERT_EQ(wechatSends().size(), 1);
    const QVariantMap sent = wechatSends().first();
    EXPECT_EQ(sent.value(QStringLiteral("scene")).toInt(), 1);
    const QVariantMap message = sent.value(QStringLiteral("message")).toMap();
    EXPECT_EQ(message.value(QStringLiteral("mediaObject")).toMap().value(QStringLiteral("webpageUrl")).toString(),
              QStringLiteral("http://127.0.0.1/share/12"));
    EXPECT_EQ(message.value(QStringLiteral("title")).toString(), QStringLiteral("好歌分享"));
    EXPECT_FALSE(message.value(QStringLiteral("thumbData")).toString().isEmpty());
    // Nobody answers for WeChat here, so the test hands the hub the reply itself. Error code 0 has
    // to lead to the success toast.
    app.hub()->onResp({{QStringLiteral("type"), QStringLiteral("SendMessageToWXResp")}, {QStringLiteral("errCode"), 0}});
    EXPECT_TRUE(toastSays(QStringLiteral("通知成功")));
}

TEST_F(WebHost, ANullNameAndAReloginAndTheGreetingNotice)
{
    // Counted before the page opens, since starting the program may already have logged in. The
    // page's request is then seen as one login more.
    const int logins = app.commandCount(QStringLiteral("login"));
    ZetWebViewController* host = open(page(QStringLiteral("post=reLogin,openDiy&nullname=1")));
    ASSERT_NE(host, nullptr);
    ASSERT_TRUE(app.waitForCommand(QStringLiteral("login"), logins + 1, kPageMs));
    // Waits for the beginning only, so a wrong name or style shows up as a readable difference in
    // the next check and not as a timeout.
    ASSERT_TRUE(waitUntil([] { return Global::getTmpArgs().toString().startsWith(QStringLiteral("{id:12")); }, kPageMs));
    // A null name has to stay the bare word null; in quotes it would become a song named "null".
    EXPECT_EQ(Global::getTmpArgs().toString(), QStringLiteral("{id:12,name:null,style:'rock'}"));

    // The studio's greeting upload reaches the page, quotes and all.
    if (app.topPage() != host)
        app.hub()->doPopToViewController_animated(host, false);
    // The C++ literal stands for the seven characters 12'3\45. Put into a script string unescaped,
    // the quote would end the string early and the backslash would start an escape, so the page
    // could not report the same text back.
    plat::NotificationCenter::defaultCenter()->postNotification(
        ZetWebViewController::kShareUploadComplate, nullptr, QVariantMap{{QStringLiteral("object"), QStringLiteral("12'3\\45")}});
    EXPECT_TRUE(waitUntil([&] { return reported(app.requestLog(), QStringLiteral("recordUrl"), QStringLiteral("12'3\\45")); }, kPageMs));
}

TEST_F(WebHost, APageOfAnotherOriginIsIgnored)
{
    // A second server process makes the foreign origin and keeps a log of its own, so a report
    // shows by its log which page sent it.
    test::RingServerProcess other;
    ASSERT_TRUE(other.start());
    // These arguments are static and may still hold what an earlier test's page left, which would
    // spoil the check that they are empty.
    Global::SetTmpArgs(QString());
    const int logins = app.commandCount(QStringLiteral("login"));
    // A page elsewhere that brings a bridge of its own, posts everything and
    // moves on: a navigation the page starts itself would cancel a load the
    // program started before it.
    ZetWebViewController* host =
        open(other.baseUrl() + QStringLiteral("/webapp/bridge.html?own=1&leave=1&post=reLogin,openDiy,share,hideToolbar"));
    ASSERT_NE(host, nullptr);
    // The value "own" shows that the page ran with the bridge it brought along.
    ASSERT_TRUE(waitUntil([&] { return reported(other.requestLog(), QStringLiteral("bridge"), QStringLiteral("own")); }, kPageMs));
    ASSERT_TRUE(waitUntil([&] {
        return host->mainWebView->currentUrl().path() == QLatin1String("/webapp/second.html") && !host->mainWebView->isLoading();
    }, kPageMs));
    // A trusted page afterwards: once its message is handled, anything the
    // foreign page caused would have been handled before it.
    host->mainWebView->loadUrl(QUrl(page(QStringLiteral("post=hideToolbar"))));
    ASSERT_TRUE(waitUntil([&] { return host->_footerView->isHidden(); }, kPageMs));
    // Each check from here matches one foreign message: the login count for reLogin, the arguments
    // and top page for openDiy, the sheet for share.
    EXPECT_EQ(app.commandCount(QStringLiteral("login")), logins);
    EXPECT_TRUE(Global::getTmpArgs().toString().isEmpty());
    EXPECT_FALSE(studioAsked());
    EXPECT_TRUE(sheetTitles().isEmpty());
    EXPECT_EQ(app.topPage(), host);

    // The foreign page hears nothing from the program either.
    host->mainWebView->loadUrl(QUrl(other.baseUrl() + QStringLiteral("/webapp/bridge.html?own=1")));
    // The log still holds the report of the first visit, so the count has to reach two before this
    // visit's page is known to have run.
    ASSERT_TRUE(waitUntil([&] { return reports(other.requestLog()).size() >= 2; }, kPageMs));
    plat::NotificationCenter::defaultCenter()->postNotification(
        ZetWebViewController::kShareUploadComplate, nullptr, QVariantMap{{QStringLiteral("object"), QStringLiteral("777")}});
    // The toolbar is hidden at this point, so its return marks that this page's message was
    // handled. Reading the foreign log only afterwards gives a stray report time to arrive.
    host->mainWebView->loadUrl(QUrl(page(QStringLiteral("post=showToolbar"))));
    ASSERT_TRUE(waitUntil([&] { return !host->_footerView->isHidden(); }, kPageMs));
    EXPECT_FALSE(reported(other.requestLog(), QStringLiteral("recordUrl"), QStringLiteral("777")));
}

TEST_F(WebHost, BackAndForwardFollowThePagesHistory)
{
    ZetWebViewController* host = open(page(QString()));
    ASSERT_NE(host, nullptr);
    ASSERT_TRUE(waitUntil([&] { return reported(app.requestLog(), QStringLiteral("bridge"), QStringLiteral("program")); }, kPageMs));
    EXPECT_FALSE(host->_btnBack->isEnabled()) << "the empty text shown first is no page to go back to";
    EXPECT_FALSE(host->_btnForward->isEnabled());
    // What a person sees of each: back and forward without history look
    // other than when they lead somewhere.
    const QImage backDisabled = host->_btnBack->grab().toImage();
    const QImage forwardDisabled = host->_btnForward->grab().toImage();
    // Drawing can lag behind the page's script, so the picture is taken only once text is visible
    // in the view.
    ASSERT_TRUE(waitUntil([&] { return test::drawsText(host->mainWebView); }, kPageMs));
    test::renderToPng(app.window(), QStringLiteral("account-web-host"));
    // The link is tapped in the page: the engine skips, on back, a page that
    // moved on by itself without a person's touch.
    auto link = std::make_shared<QRectF>();
    // The script's answer comes later through the callback, so each poll asks again until a
    // rectangle is there. A missing link makes the script fail and gives no list of four, and one
    // without size leaves the rectangle null, so both are retried. The shared pointer keeps the
    // rectangle alive for an answer that comes after the wait has ended.
    ASSERT_TRUE(waitUntil([&] {
        if (link->isNull())
            host->mainWebView->runScript(QStringLiteral("(function(){var r=document.getElementById('next').getBoundingClientRect();"
                                                        "return [r.left,r.top,r.width,r.height];})()"),
                                         [link](const QVariant& v) {
                                             // The order is left, top, width, height: an answer of
                                             // [10, 20, 80, 16] gives the centre (50, 28), which
                                             // is where the tap goes.
                                             const QVariantList r = v.toList();
                                             if (r.size() == 4)
                                                 *link = QRectF(r[0].toReal(), r[1].toReal(), r[2].toReal(), r[3].toReal());
                                         });
        return !link->isNull();
    }, kPageMs));
    app.tapAt(host->mainWebView, link->center());
    // Asks for the path and for the end of loading, since the address can match while the page is
    // still on its way.
    auto at = [&](const QString& path) {
        return waitUntil([&] { return host->mainWebView->currentUrl().path() == path && !host->mainWebView->isLoading(); }, kPageMs);
    };
    ASSERT_TRUE(at(QStringLiteral("/webapp/second.html")));
    ASSERT_TRUE(waitUntil([&] { return host->_btnBack->isEnabled(); }, kPageMs));
    EXPECT_NE(host->_btnBack->grab().toImage(), backDisabled);
    app.tap(host->_btnBack);
    ASSERT_TRUE(at(QStringLiteral("/webapp/bridge.html")));
    ASSERT_TRUE(waitUntil([&] { return host->_btnForward->isEnabled(); }, kPageMs));
    EXPECT_NE(host->_btnForward->grab().toImage(), forwardDisabled);
    // Back on the first page there is nothing before it again, and the picture must equal the one
    // taken at the start, so the look follows the state in both directions.
    EXPECT_FALSE(host->_btnBack->isEnabled());
    EXPECT_EQ(host->_btnBack->grab().toImage(), backDisabled);
    app.tap(host->_btnForward);
    ASSERT_TRUE(at(QStringLiteral("/webapp/second.html")));
    EXPECT_TRUE(host->_btnBack->isEnabled());
    EXPECT_FALSE(host->_btnForward->isEnabled());

    // Leaving ends the page with its engine, so nothing goes on playing.
    const QPointer<ZetWebViewController> left(host);
    // btnBack leaves the browser page for the menu, whereas _btnBack above only moves within the
    // web history. The QPointer turns null when the page is deleted, which may come a little after
    // the menu shows, hence the second wait.
    app.tap(host->btnBack);
    ASSERT_TRUE(waitUntil([&] { return app.topPage() == app.hub()->getMenuController(); }));
    EXPECT_TRUE(waitUntil([&] { return left.isNull(); }));
}

TEST_F(WebHost, AnAddressNotReachedShowsTheProgramsNoticeWhoseRetryLoadsIt)
{
    ZetWebViewController* host = open(page(QString()));
    ASSERT_NE(host, nullptr);
    ASSERT_TRUE(waitUntil([&] { return reported(app.requestLog(), QStringLiteral("bridge"), QStringLiteral("program")); }, kPageMs));
    // Kept for the restart: the retry loads the same address, so the server has to come back on
    // the same port.
    const int port = app.server().port();
    // Compared after the restart, which relies on the log keeping its earlier lines while the
    // server is stopped and started.
    const qsizetype reportsBefore = reports(app.requestLog()).size();
    app.server().stop();
    // Shared with the connection, which lasts as long as the host page and so may outlive this
    // function.
    auto failures = std::make_shared<int>(0);
    QObject::connect(host->mainWebView, &plat::WebView::failed, host, [failures] { ++*failures; });
    app.tap(host->_btnRefresh);
    // The notice may not exist yet, hence the null check. The end of loading is part of the
    // condition so that a retry still under way does not count as its result.
    const auto noticeShown = [&] {
        plat::View* notice = host->mainWebView->failureNotice();
        return notice && notice->isVisible() && !host->mainWebView->isLoading();
    };
    ASSERT_TRUE(waitUntil(noticeShown, kPageMs));
    EXPECT_TRUE(test::drawsText(host->mainWebView)) << "the notice is drawn";
    // The optional tells "no answer yet" from an answer that is an empty text.
    auto text = std::make_shared<std::optional<QString>>();
    host->mainWebView->pageText([text](const QString& t) { *text = t; });
    ASSERT_TRUE(waitUntil([&] { return text->has_value(); }, kPageMs));
    EXPECT_FALSE(text->value().contains(QStringLiteral("reached"))) << "no page of the engine: " << text->value().toStdString();
    EXPECT_FALSE(text->value().contains(QStringLiteral("ERR_"))) << text->value().toStdString();
    EXPECT_TRUE(host->_btnRefresh->isEnabled());
    test::renderToPng(app.window(), QStringLiteral("account-web-host-not-reached"));

    // Tried again while the server is still away: the notice again.
    EXPECT_EQ(*failures, 1);
    app.tap(host->mainWebView->retryButton());
    // The notice of the first failure could still be showing right after the tap, so the count of
    // two is what proves that a second load was tried.
    ASSERT_TRUE(waitUntil([&] { return *failures == 2 && noticeShown(); }, kPageMs));
    // The server back on its port: the retry shows the page.
    ASSERT_TRUE(app.server().start({QStringLiteral("--port"), QString::number(port)})) << app.server().errorOutput().toStdString();
    app.tap(host->mainWebView->retryButton());
    // The path may already match while the notice is up, so its absence is needed to tell a loaded
    // page from a failed one.
    ASSERT_TRUE(waitUntil([&] { return host->mainWebView->currentUrl().path() == QLatin1String("/webapp/bridge.html")
                                       && !host->mainWebView->isLoading() && !noticeShown(); }, kPageMs));
    EXPECT_TRUE(host->mainWebView->failureNotice()->isHidden());
    EXPECT_TRUE(waitUntil([&] { return reports(app.requestLog()).size() > reportsBefore; }, kPageMs)) << "the page ran again";
}

TEST_F(WebHost, AMessageBeyondTheBoundIsRefusedAndLoggedAndTheBridgeGoesOn)
{
    test::LogCapture log;
    // Counts the log lines of refused messages. The tests compare with the count taken beforehand,
    // so lines already captured do not matter.
    const auto refusals = [] { return LogCapture::lines().filter(QStringLiteral("script bridge: a message of")).size(); };
    const qsizetype before = refusals();
    ZetWebViewController* host = open(page(QString()));
    ASSERT_NE(host, nullptr);
    ASSERT_TRUE(waitUntil([&] { return reported(app.requestLog(), QStringLiteral("bridge"), QStringLiteral("program")); }, kPageMs));
    // 10 MB in a share's address, then a message of the usual size.
    host->mainWebView->runScript(QStringLiteral(
        "jsBridge.postNotification('share', {url: 'http://127.0.0.1/' + 'x'.repeat(10 * 1024 * 1024), title: 'a', description: 'b'});"
        "jsBridge.postNotification('hideToolbar');"));
    ASSERT_TRUE(waitUntil([&] { return host->_footerView->isHidden(); }, kPageMs)) << "the message after it is taken";
    EXPECT_TRUE(sheetTitles().isEmpty()) << "the long one is not acted on";
    EXPECT_EQ(refusals(), before + 1);

    // A long message within the bound is still taken whole.
    const int length = ZetJSBridge::kMaxMessageLength - 1000;
    host->mainWebView->runScript(
        QStringLiteral("jsBridge.postNotification('share', {url: 'http://127.0.0.1/' + 'x'.repeat(%1), title: 'a', description: 'b'});")
            .arg(length));
    ASSERT_TRUE(waitUntil([&] { return sheetTitles().contains(ZetWebViewController::kShareToMoments); }, kPageMs));
    // The address must come to 17 + length characters, that is the bound less 983; a message cut
    // on the way would be shorter.
    EXPECT_EQ(host->shareURL.size(), QStringLiteral("http://127.0.0.1/").size() + length);
    // Still only the one refusal from the 10 MB message.
    EXPECT_EQ(refusals(), before + 1);
}

// The page under another page still talks to the program: what it asks for
// is the host page's own step, which opens and raises nothing over the page
// on top (no studio, no sheet) and still does what is the host's own (its toolbar).
TEST_F(WebHost, ACoveredPagesMessagesOpenNothingOverThePageOnTop)
{
    ZetWebViewController* host = open(page(QString()));
    ASSERT_NE(host, nullptr);
    ASSERT_TRUE(waitUntil([&] { return reported(app.requestLog(), QStringLiteral("bridge"), QStringLiteral("program")); }, kPageMs));
    // A bare page is enough, as only its place on top of the host matters.
    auto* cover = new PageBase;
    app.hub()->doPushViewController_animated(cover, false);
    ASSERT_EQ(app.topPage(), cover);

    // Taken one at a time in order: once the toolbar has gone, the others were taken.
    host->mainWebView->runScript(QStringLiteral(
        "jsBridge.postNotification('openDiy', {id: 12, name: '我的歌', style: 'rock'});"
        "jsBridge.postNotification('share', {url: 'http://127.0.0.1/share/12', title: 'a', description: 'b'});"
        "jsBridge.postNotification('hideToolbar');"));
    ASSERT_TRUE(waitUntil([&] { return host->_footerView->isHidden(); }, kPageMs));
    EXPECT_EQ(host->shareURL, QStringLiteral("http://127.0.0.1/share/12")) << "the share was taken";
    // A page that must not open gives nothing to wait for, so time is moved on to let a delayed
    // opening show itself before the checks.
    app.advance(1000);
    EXPECT_EQ(app.topPage(), cover) << "no studio over the page on top";
    // The host has to stay in the stack beneath the cover, neither closed nor replaced by its own
    // message.
    EXPECT_TRUE(app.hub()->isExists(host));
    EXPECT_TRUE(sheetTitles().isEmpty()) << "no sheet over the page on top";
}

namespace {

// Looks for the engine's library among those mapped into this process, as Linux lists them. An
// unreadable list also gives false, which the EXPECT_TRUE after the first page would bring to
// light.
bool engineMapped()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libQt6WebEngineCore");
}

} // namespace

// Run only as a child of the test below, in a process that has shown no web page.
TEST_F(WebHost, DISABLED_TheEngineLoadsWithTheFirstPage)
{
    ASSERT_FALSE(engineMapped()) << "the launch leaves the engine alone";
    ZetWebViewController* host = open(page(QString()));
    ASSERT_NE(host, nullptr);
    ASSERT_TRUE(waitUntil([&] { return reported(app.requestLog(), QStringLiteral("bridge"), QStringLiteral("program")); }, kPageMs));
    EXPECT_TRUE(engineMapped());
}

// A library mapped by an earlier test stays in the process, so the question only makes sense in a
// fresh one: the test program starts itself again with just that single test.
TEST(WebEngineModule, TheProgramStartsWithoutTheEngine)
{
    QProcess child;
    test::endsWithTestProgram(child);
    // gtest skips names beginning with DISABLED_ unless told otherwise, which keeps the child's
    // test out of ordinary runs.
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_also_run_disabled_tests", "--gtest_filter=WebHost.DISABLED_TheEngineLoadsWithTheFirstPage"});
    // Three times kPageMs, to leave room for the child's own waits and its start.
    ASSERT_TRUE(child.waitForFinished(180000));
    const QByteArray output = child.readAllStandardOutput();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    // An exit code of 0 can also come from a filter that matches nothing, for example after the
    // test is renamed, so the output has to say that one test ran and passed.
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
}

TEST(WebBridge, OnlyTrustedOriginsAndScriptStringsEscaped)
{
    test::TempHome home;
    plat::Settings::setOverride(QStringLiteral("host"), QStringLiteral("127.0.0.1"));
    plat::Settings::setOverride(QStringLiteral("port"), QStringLiteral("8808"));
    struct Case { const char* url; bool trusted; };
    // With no hosts named, scheme, host and port must all match the program's server: port 8809,
    // the name localhost and https each fail on one part alone.
    const Case byDefault[] = {
        {"http://127.0.0.1:8808/webapp/bridge.html", true},
        {"http://127.0.0.1:8809/webapp/bridge.html", false},
        {"http://localhost:8808/webapp/bridge.html", false},
        {"https://127.0.0.1:8808/x", false},
        {"file:///etc/passwd", false},
        {"about:blank", false},
    };
    for (const Case& c : byDefault)
        EXPECT_EQ(ZetJSBridge::isTrustedUrl(QUrl(QString::fromLatin1(c.url))), c.trusted) << c.url;
    plat::Settings::setOverride(QStringLiteral("webhosts"), QStringLiteral("m.example.com, 10.0.0.2:8080"));
    const Case named[] = {
        {"http://m.example.com/a", true},
        {"https://M.Example.com:8443/a", true},
        {"http://10.0.0.2:8080/a", true},
        {"http://10.0.0.2/a", false},
        {"http://127.0.0.1:8808/webapp/bridge.html", false},
        {"http://m.example.com.evil.org/a", false},
    };
    for (const Case& c : named)
        EXPECT_EQ(ZetJSBridge::isTrustedUrl(QUrl(QString::fromLatin1(c.url))), c.trusted) << c.url;
    // Overrides are kept statically and would otherwise carry over into later tests.
    plat::Settings::clearOverrides();

    EXPECT_EQ(ZetJSBridge::scriptString(QStringLiteral("12345")), QStringLiteral("'12345'"));
    // The input is a, quote, b, backslash, c, line break, d. The quote, the backslash and the line
    // break each become two characters, so 7 turn into 10 plus the enclosing quotes. A raw line
    // break would not be allowed inside a quoted script string.
    EXPECT_EQ(ZetJSBridge::scriptString(QStringLiteral("a'b\\c\nd")), QStringLiteral("'a\\'b\\\\c\\nd'"));
}
