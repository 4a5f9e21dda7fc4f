/*
 * Takes the Weibo share through its whole course against the local server: composer, authorisation
 * page, token and signed post. The tests follow a post in the server's request log and in what the
 * program shows, then look at where the token is kept. The SDK object is one shared instance whose
 * binding outlasts a test, so the fixture signs it out first. Whoever posts must be authorised
 * before, either through the service's page in the web view or by the shorter way that fetches the
 * answer directly.
 */
#include "tests/account/AccountScenario.h"

#include "account/pages/WeiboLoginController.h"
#include "account/pages/WeiboShareController.h"
#include "account/SinaWeiboSDK.h"
#include "navigation/RootViewController.h"
#include "platform/CredentialStore.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/WebView.h"
#include "tests/support/Dialogs.h"
#include "tests/support/RenderToPng.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <memory>
#include <optional>

using account::AccountScenario;
using test::LogCapture;
using test::waitUntil;

namespace {

constexpr int kPageMs = 60000;

// Fixture holding what the tests share: a signed-out program, the ways to authorise, and a count
// of how often the composer told its caller that it closed.
class Weibo : public AccountScenario
{
protected:
    void SetUp() override
    {
        start();
        // The SDK instance lives on between tests, so a binding left by an earlier one is dropped
        // here. Without this the composer would post at once and the question about authorising
        // would not appear.
        SinaWeiboSDK::instance()->sina_weibo_exit();
    }

    // The action counts each call in closedCount, so a test can check that the caller hears
    // exactly once. Gives null if another page came up.
    WeiboShareController* openComposer(const QString& text)
    {
        app.hub()->gotoWeiboShared_action_supController_content(plat::Action(&closed, [this] { ++closedCount; }), text);
        EXPECT_TRUE(app.waitForTopPage(QStringLiteral("WeiboShareController")));
        return qobject_cast<WeiboShareController*>(app.topPage());
    }

    // The key goes to the inner editor, which takes the typing; Return there is what submits the
    // text.
    static void pressReturn(WeiboShareController* page)
    {
        QTest::keyClick(page->txtContent->editor(), Qt::Key_Return);
    }

    // Waits for the service's page in the authorisation page, then taps its
    // button as the user would.
    bool tapOnServicePage(WeiboLoginController* login, const QString& button)
    {
        // The double negation turns the element or null into a plain true or false, which is what
        // the callback reads.
        const QString probe = QStringLiteral("!!document.getElementById('%1')").arg(button);
        // One question to the page at a time.
        auto there = std::make_shared<bool>(false);
        // Both flags are shared with the callback, since an answer may still come after the wait
        // has given up and this function has returned.
        auto asking = std::make_shared<bool>(false);
        if (!waitUntil([&] {
                if (!*asking) {
                    *asking = true;
                    // The answer is seen by a later poll. Clearing the second flag allows the next
                    // question, so a page not yet loaded is asked again.
                    login->webView->runScript(probe, [there, asking](const QVariant& v) {
                        *there = v.toBool();
                        *asking = false;
                    });
                }
                return *there;
            }, kPageMs))
            return false;
        // True means the click was handed to the page, not that it had an effect; callers wait for
        // the result themselves.
        login->webView->runScript(QStringLiteral("document.getElementById('%1').click();").arg(button));
        return true;
    }

    // Signs the program in as the service's page would, without the page:
    // the address it would load is answered with "allow" and the code on
    // the answer goes back to the program.
    bool authoriseWithoutPage()
    {
        QUrl page;
        bool asked = false;
        std::optional<bool> granted;
        QObject receiver;
        // The first value says here whether access was granted. For a post the same callback gets
        // a value that says whether it failed.
        SinaWeiboSDK::instance()->setTarget_action(&receiver, [&](const QVariant& ok, const QVariant&) { granted = ok.toBool(); });
        SinaWeiboSDK::instance()->sina_weibo_authorization([&](const QUrl& url) {
            page = url;
            asked = true;
        });
        // An empty address counts as a failed start, which is why its arrival is noted in a flag
        // of its own.
        if (!waitUntil([&] { return asked; }, kPageMs) || page.isEmpty())
            return false;
        // Only the path changes, so the query the program was given goes along to the answer.
        QUrl answer = page;
        answer.setPath(QStringLiteral("/oauth/authorize/answer"));
        QNetworkAccessManager net;
        std::unique_ptr<QNetworkReply> reply(net.get(QNetworkRequest(answer)));
        if (!waitUntil([&] { return reply->isFinished(); }, kPageMs))
            return false;
        const QString code = WeiboLoginController::verifierIn(QString::fromUtf8(reply->readAll()));
        SinaWeiboSDK::instance()->continueWithVerifier(code);
        // False both when the service refuses and when no reply comes in time; the value is read
        // only once it is there.
        return waitUntil([&] { return granted.has_value(); }, kPageMs) && *granted;
    }

    // The tabs on both sides make the path match as a whole field, so a longer path that merely
    // contains it is not counted. Without a result, lines count whatever their outcome.
    int logged(const QString& path, const QString& result = QString()) const
    {
        int n = 0;
        for (const QString& line : app.requestLog())
            n += line.contains(QLatin1Char('\t') + path + QLatin1Char('\t')) && line.contains(result);
        return n;
    }

    QObject closed;
    int closedCount = 0;
    // Made with the fixture, before SetUp starts the program, so the search for the token also
    // covers the lines logged at the start.
    LogCapture logs;
};

} // namespace

TEST(WeiboCode, TheVerifierIsTheFirstRunOfExactlySixDigitsFollowedByAnother)
{
    // In the second text 1234567 is a run of seven and is passed over whole, not cut to six, so
    // 654321 is found. The third ends right after its digits and gives nothing. The last has two
    // fitting runs, and the first wins.
    const struct { const char* text; const char* code; } cases[] = {
        {"你的授权码：123456。请回到应用", "123456"},
        {"1234567 then 654321.", "654321"},
        {"ends with 123456", ""},
        {"12345 and 9876543", ""},
        {"a123456b 222222 ", "123456"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WeiboLoginController::verifierIn(QString::fromUtf8(c.text)), QString::fromLatin1(c.code)) << c.text;
}

TEST_F(Weibo, TheComposerAuthorisesThroughTheServicesPageAndPostsASignedText)
{
    WeiboShareController* composer = openComposer(QStringLiteral("分享一首好歌：春天里"));
    ASSERT_NE(composer, nullptr);
    EXPECT_EQ(composer->lblCount->text(), QString::number(140 - Global::charNumber(composer->txtContent->text())));
    test::renderToPng(app.window(), QStringLiteral("account-weibo-share"));
    // The program is not bound yet, so Return leads to the question instead of a post.
    pressReturn(composer);
    ASSERT_TRUE(test::alertSays(QStringLiteral("需要进行微博授权，是否继续？")));
    app.tap(test::topAlert()->btnDetermine);
    ASSERT_TRUE(app.waitForTopPage(QStringLiteral("WeiboLoginController")));
    auto* login = qobject_cast<WeiboLoginController*>(app.topPage());
    ASSERT_NE(login, nullptr);

    // A cancel on the service's page is refused: the page stays, nothing is reported.
    ASSERT_TRUE(tapOnServicePage(login, QStringLiteral("cancel")));
    // Moves time on so that a wrongly accepted cancel would have closed the page by now.
    app.advance(1000);
    EXPECT_EQ(app.topPage(), login);
    EXPECT_EQ(logged(QStringLiteral("/oauth/authorize/answer")), 0) << "the cancel is never loaded";
    ASSERT_TRUE(waitUntil([&] { return test::drawsText(login->webView); }, kPageMs));
    // The loading notice hides by itself.
    app.advance(2000);
    ASSERT_TRUE(app.waitForNoLoading());
    app.advance(1000);
    ASSERT_TRUE(waitUntil([] { return toastText().isEmpty(); }));
    EXPECT_EQ(app.topPage(), login);
    test::renderToPng(app.window(), QStringLiteral("account-weibo-login"));

    ASSERT_TRUE(tapOnServicePage(login, QStringLiteral("allow")));
    // Return is not pressed again: once authorised, the text that was waiting goes out by itself.
    ASSERT_TRUE(waitUntil([&] { return logged(QStringLiteral("/weibo/statuses/update.json"), QStringLiteral("verified")) == 1; }, kPageMs));
    EXPECT_EQ(logged(QStringLiteral("/oauth/access_token"), QStringLiteral("status=200")), 1);
    EXPECT_TRUE(SinaWeiboSDK::isBound());
    EXPECT_EQ(plat::UserDefaults::stringValue(Global::kSinaScreenNameKey), QStringLiteral("铃声达人"));
    EXPECT_TRUE(toastSays(QStringLiteral("分享成功")));
    EXPECT_EQ(app.topPage(), composer);
    app.advance(500);
    ASSERT_TRUE(waitUntil([&] { return app.topPage() == app.hub()->getMenuController(); }));
    app.advance(500);
    EXPECT_EQ(closedCount, 1) << "the caller hears once, half a second after";

    // The token and its secret live in the protected store only.
    const QString store = plat::CredentialStore::folder() + QStringLiteral("/") + SinaWeiboSDK::kAuthDataName;
    // In Qt's permission flags these bits are the rights of the group (0x0070) and of others
    // (0x0007); none may be set.
    EXPECT_EQ(QFileInfo(store).permissions() & 0x0077, 0) << "readable by the user only";
    const QJsonObject auth = QJsonDocument::fromJson(plat::CredentialStore::value(SinaWeiboSDK::kAuthDataName)).object();
    const QString token = auth.value(QStringLiteral("token")).toString();
    const QString secret = auth.value(QStringLiteral("secret")).toString();
    // Each string contains the empty text, so an empty token would make the searches below fail
    // without saying anything about a leak.
    ASSERT_FALSE(token.isEmpty());
    for (const QString& line : LogCapture::lines() + app.requestLog()) {
        EXPECT_FALSE(line.contains(token)) << line.toStdString();
        EXPECT_FALSE(line.contains(secret)) << line.toStdString();
    }
    // Exactly one file may hold the token; a copy in settings or a cache would lengthen the list.
    const QStringList holding = filesHolding(token);
    EXPECT_EQ(holding, QStringList{store});
}

TEST_F(Weibo, TooLongTextsAreRefusedAndAnExpiredTokenFailsWithTheText)
{
    // A Chinese character counts as two and the exclamation mark as one: 70 * 2 + 1 = 141, one
    // over the limit of 140, which the counter shows as -1.
    WeiboShareController* composer = openComposer(QString(70, QChar(0x4E2D)) + QStringLiteral("!"));
    ASSERT_NE(composer, nullptr);
    EXPECT_EQ(composer->lblCount->text(), QStringLiteral("-1"));
    EXPECT_EQ(composer->lblCount->textColor(), QColor(Qt::red));
    pressReturn(composer);
    EXPECT_TRUE(toastSays(QStringLiteral("内容不能超过140个字符")));
    // The length is checked before the binding; otherwise the signed-out program would have asked
    // about authorising here.
    EXPECT_EQ(test::topAlert(), nullptr) << "nothing else happens";

    // Bound, then the service forgets its tokens (a restart).
    composer->txtContent->setText(QString(70, QChar(0x4E2D)));
    // Exactly 140 leaves 0 and is still allowed, as the question that follows shows.
    EXPECT_EQ(composer->lblCount->text(), QStringLiteral("0"));
    pressReturn(composer);
    ASSERT_TRUE(test::alertSays(QStringLiteral("需要进行微博授权，是否继续？")));
    app.tap(test::topAlert()->btnDetermine);
    ASSERT_TRUE(app.waitForTopPage(QStringLiteral("WeiboLoginController")));
    ASSERT_TRUE(tapOnServicePage(qobject_cast<WeiboLoginController*>(app.topPage()), QStringLiteral("allow")));
    ASSERT_TRUE(waitUntil([&] { return logged(QStringLiteral("/weibo/statuses/update.json"), QStringLiteral("verified")) == 1; }, kPageMs));
    // The reply reaches the program after the server logged it.
    ASSERT_TRUE(toastSays(QStringLiteral("分享成功")));
    app.advance(1000);
    ASSERT_TRUE(waitUntil([&] { return app.topPage() == app.hub()->getMenuController(); }));

    // The restarted server takes the same port, so the program's address for it stays good and
    // only the tokens are lost.
    const int port = app.server().port();
    ASSERT_TRUE(app.server().restart({QStringLiteral("--port"), QString::number(port)}));
    ASSERT_EQ(app.server().port(), port);
    composer = openComposer(QStringLiteral("再来一首"));
    ASSERT_NE(composer, nullptr);
    // No question comes this time: the program still holds its token, sends the post and learns of
    // the expiry from the service.
    pressReturn(composer);
    ASSERT_TRUE(waitUntil([&] { return logged(QStringLiteral("/weibo/statuses/update.json"), QStringLiteral("expired_token")) == 1; }, kPageMs));
    EXPECT_TRUE(toastSays(QStringLiteral("暂时无法分享，请稍等再试!")));
    EXPECT_EQ(app.topPage(), composer) << "the composer stays";
}

// Texts with the form's own characters (and some beyond ASCII) reach the
// service as they were typed, and its signature check passes for each.
TEST_F(Weibo, PostsWithFormCharactersArriveWholeAndSigned)
{
    // One authorisation serves all the texts below.
    ASSERT_TRUE(authoriseWithoutPage());
    // In a form a plus sign stands for a blank and a percent sign starts an escape, so these have
    // to be encoded themselves: the last text must arrive with its %2B and %20 as typed, not
    // decoded. The two pictures lie beyond 16 bits and take a surrogate pair each.
    const QString texts[] = {
        QStringLiteral("1+1=2"),
        QStringLiteral("C++ 铃声"),
        QStringLiteral("a&b"),
        QStringLiteral("key=value"),
        QStringLiteral("100% 好听"),
        QStringLiteral("#铃声# 话题"),
        QStringLiteral("  two  blanks  "),
        QStringLiteral("分享一首好歌：春天里"),
        QString::fromUtf8("好歌 \U0001F3B5\U0001F600"),
        QStringLiteral("%2B+%20~*'()!/?:@"),
    };
    for (const QString& text : texts) {
        SCOPED_TRACE(text.toStdString());
        std::optional<std::pair<bool, QVariantMap>> result;
        QObject receiver;
        // Set anew in each round and before the post, as the receiver and the result belong to
        // this round alone.
        SinaWeiboSDK::instance()->setTarget_action(&receiver, [&](const QVariant& failed, const QVariant& reply) {
            result = std::make_pair(failed.toBool(), reply.toMap());
        });
        // The log grows with each round, so the check is for one verified post more than before.
        const int verified = logged(QStringLiteral("/weibo/statuses/update.json"), QStringLiteral("status=200 verified"));
        SinaWeiboSDK::instance()->sina_weibo_post_status(text);
        ASSERT_TRUE(waitUntil([&] { return result.has_value(); }, kPageMs));
        EXPECT_FALSE(result->first);
        EXPECT_EQ(result->second.value(QStringLiteral("text")).toString(), text) << "the text the service read";
        EXPECT_EQ(logged(QStringLiteral("/weibo/statuses/update.json"), QStringLiteral("status=200 verified")), verified + 1);
    }
}
