/*
 * Checks how the rules page turns an activity record into a view or an action. A record without
 * content is first completed by an act_info request; its content type then decides between the web
 * view and the hub. Tests read lastView to see which view the page chose, and wait with a long
 * timeout wherever the web engine has to load. Joining and the special action go through the fake
 * hub, whose stored continuation stands for a passed number check.
 */
#include "catalogue/pages/ActivityExplainController.h"
#include "platform/ui/Button.h"
#include "platform/ui/WebView.h"
#include "tests/catalogue/ActivityFixture.h"
#include "tests/support/RenderToPng.h"

namespace {

// The engine's first load can take seconds on a busy machine.
constexpr int kWebTimeoutMs = 30000;

class ActivityRules : public ActivityFixture
{
protected:
    void SetUp() override
    {
        ActivityFixture::SetUp();
        page = new ActivityExplainController;
        stack->doPushViewController_animated(page, false);
    }

    // Asks for both the page's own note of its view and real visibility, which in Qt also needs
    // every parent to be shown.
    bool showing(QWidget* v) const { return page->lastView == v && v->isVisible(); }

    QString pageText()
    {
        QString text;
        bool done = false;
        // The text arrives through a callback that writes into locals, so the wait must come
        // before the return.
        page->webBody->pageText([&](const QString& t) { text = t; done = true; });
        EXPECT_TRUE(waitFor([&] { return done; }, kWebTimeoutMs));
        return text;
    }

    ActivityExplainController* page = nullptr;
};

TEST_F(ActivityRules, HtmlRulesAreFetchedOnceAndRenderedInTheEngine)
{
    const auto a = activity(1, 1);
    page->bindData(a);
    // The loading view must be there as soon as bindData returns, before any reply is handled.
    EXPECT_TRUE(showing(page->viewLoadding));
    ASSERT_TRUE(waitFor([&] { return showing(page->webBody); }, kWebTimeoutMs));
    ASSERT_EQ(requestsFor(QStringLiteral("act_info")).size(), 1);
    EXPECT_TRUE(hasArgs(requestsFor(QStringLiteral("act_info")).first(), {"actid=1"}));
    // The fixture made the record with type 0; the reply is written back into it, which lets the
    // second bind do without a request.
    EXPECT_EQ(a->contype, 1);
    EXPECT_TRUE(pageText().contains(QStringLiteral("录制你的原创铃声")));
    EXPECT_TRUE(page->btnJoin->isVisible());
    EXPECT_TRUE(waitFor([&] { return test::drawsText(page->webBody); }, kWebTimeoutMs));
    test::renderToPng(window.get(), QStringLiteral("activity-rules"));

    // The same record again shows its rules without asking.
    page->bindData(a);
    // The web view is already showing from the first bind, so the end of its loading is awaited as
    // well.
    ASSERT_TRUE(waitFor([&] { return showing(page->webBody) && !page->webBody->isLoading(); }, kWebTimeoutMs));
    EXPECT_EQ(requestsFor(QStringLiteral("act_info")).size(), 1);
}

TEST_F(ActivityRules, AnAddressIsLoadedAndTheJoinButtonShowsOnlyWhileRunning)
{
    const auto a = activity(3, 2);
    page->bindData(a);
    ASSERT_TRUE(waitFor([&] { return showing(page->webBody); }, kWebTimeoutMs));
    EXPECT_EQ(a->contype, 2);
    EXPECT_EQ(page->webBody->url().toString(), server->baseUrl() + "/web/activity.html");
    EXPECT_TRUE(pageText().contains(QStringLiteral("铃声达人招募")));
    // The status here is 2; the test above, with status 1, sees the button.
    EXPECT_FALSE(page->btnJoin->isVisible());
}

TEST_F(ActivityRules, AnAddressThatDoesNotAnswerShowsTheFailureView)
{
    // The record brings its own address, so no act_info request is due and the failure comes from
    // the web view's load.
    page->bindData(activity(7, 1, 3, QStringLiteral("http://127.0.0.1:1/rules.html")));
    ASSERT_TRUE(waitFor([&] { return showing(page->viewLoadFail); }, kWebTimeoutMs));
    EXPECT_TRUE(requestsFor(QStringLiteral("act_info")).isEmpty());
    EXPECT_TRUE(page->webBody->isHidden());
}

TEST_F(ActivityRules, AFailedRequestShowsTheFailureViewAndTheToast)
{
    page->bindData(activity(404, 1));
    ASSERT_TRUE(waitFor([&] { return !page->_cmdActInfo && showing(page->viewLoadFail); }));
    EXPECT_EQ(lastToastText(), QStringLiteral("数据加载失败"));
}

TEST_F(ActivityRules, ContentTypesWithoutAViewLeaveTheLoadingView)
{
    for (int contype : {0, 6}) {
        // Puts the page back to the loading view, so the second type does not start from what the
        // first one left.
        page->showLoaddingView();
        page->bindData(activity(8, 1, contype, QStringLiteral("<p>x</p>")));
        EXPECT_TRUE(showing(page->viewLoadding)) << contype;
        EXPECT_FALSE(page->webBody->isLoading()) << contype;
    }
}

TEST_F(ActivityRules, TheSpecialActionOpensThePortalAfterTheCheck)
{
    // Binding alone starts the action; no tap is involved.
    page->bindData(activity(4, 1, 5, QStringLiteral("3|1")));
    ASSERT_EQ(hub.calls, QStringList{"check"});
    ASSERT_TRUE(hub.continuation());
    EXPECT_EQ(hub.calls, (QStringList{"check", "portal"}));

    hub.calls.clear();
    page->bindData(activity(4, 1, 5, QStringLiteral("3|2")));
    EXPECT_TRUE(hub.calls.isEmpty());
}

TEST_F(ActivityRules, JoinOpensTheStudioAfterTheNumberIsVerified)
{
    const auto a = activity(1, 1, 1, QStringLiteral("<p>规则</p>"));
    page->bindData(a);
    // The content came with the record, so the button can be tapped without waiting for the
    // engine.
    test::tapCenter(page->btnJoin);
    ASSERT_EQ(hub.calls, QStringList{"checkActivity"});
    ASSERT_TRUE(hub.continuation());
    ASSERT_EQ(hub.calls, (QStringList{"checkActivity", "studio"}));
    EXPECT_EQ(hub.activities.last(), a);
    EXPECT_EQ(Global::getCurrentSetupCategory(), 3);

    hub.calls.clear();
    setVerified(true);
    test::tapCenter(page->btnJoin);
    EXPECT_EQ(hub.calls, QStringList{"studio"});
    EXPECT_TRUE(VJDialog::dialogStack().isEmpty());
}

} // namespace
