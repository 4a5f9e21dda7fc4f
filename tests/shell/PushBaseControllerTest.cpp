#include "core/ZetEvent.h"
#include "platform/Clock.h"
#include "platform/Delivery.h"
#include "platform/MainThread.h"
#include "platform/NotificationCenter.h"
#include "platform/ui/Button.h"
#include "shell/PageBase.h"
#include "shell/PageShellHooks.h"
#include "shell/VJDialog.h"
#include "shell/ZETActionSheet.h"
#include "tests/shell/ShellFixture.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UiTouch.h"

#include <QStringList>

using plat::Animation;

namespace {

// A page that writes down the notices it gets.
class NoticePage : public plat::ViewController
{
    Q_OBJECT
public:
    explicit NoticePage(const QString& name, QStringList* log, QObject* parent = nullptr)
        : plat::ViewController(parent), name_(name), log_(log)
    {
    }
    void viewWillAppear(bool) override { log_->append(name_ + QStringLiteral(" willAppear")); }
    void viewDidAppear(bool) override { log_->append(name_ + QStringLiteral(" didAppear")); }
    void viewWillDisappear(bool) override { log_->append(name_ + QStringLiteral(" willDisappear")); }
    void viewDidDisappear(bool) override { log_->append(name_ + QStringLiteral(" didDisappear")); }

private:
    QString name_;
    QStringList* log_;
};

class OtherPage : public NoticePage
{
    Q_OBJECT
public:
    using NoticePage::NoticePage;
};

class PageStack : public ShellFixture
{
protected:
    NoticePage* page(const QString& name) { return new NoticePage(name, &log, stack); }
    QStringList log;
};

bool onScreen(plat::ViewController* page, PushBaseController* stack)
{
    return page->isViewLoaded() && page->view()->parentWidget() == stack->view()
           && page->view()->frame().topLeft() == QPointF(0, 0);
}

TEST_F(PageStack, PushAndPopSlideAndTellThePages)
{
    auto* a = page(QStringLiteral("A"));
    auto* b = page(QStringLiteral("B"));
    stack->doPushViewController_animated(a, false);
    log.clear();
    stack->doPushViewController_animated(b, true);
    EXPECT_EQ(stack->currentController(), b);
    EXPECT_EQ(b->view()->frame().topLeft(), QPointF(320, 0));
    EXPECT_TRUE(stack->isTransitionRunning());
    ASSERT_TRUE(test::waitUntil([&] { return !stack->isTransitionRunning(); }));
    EXPECT_TRUE(onScreen(b, stack));
    EXPECT_EQ(a->view()->parentWidget(), nullptr); // the covered page's view left the stack's view
    EXPECT_EQ(log, (QStringList{"B willAppear", "A willDisappear", "A didDisappear", "B didAppear"}));

    // Pushing the top page again or nothing changes nothing.
    stack->doPushViewController_animated(b, true);
    stack->doPushViewController_animated(nullptr, true);
    EXPECT_EQ(stack->allControllers(), (QList<plat::ViewController*>{a, b}));
    EXPECT_FALSE(stack->isTransitionRunning());

    stack->doPopViewControllerAnimated(true);
    // The popped page stays stacked until its slide ends.
    EXPECT_EQ(stack->allControllers().size(), 2);
    ASSERT_TRUE(test::waitUntil([&] { return !stack->isTransitionRunning(); }));
    EXPECT_EQ(stack->allControllers(), (QList<plat::ViewController*>{a}));
    EXPECT_TRUE(onScreen(a, stack));
    stack->doPopViewControllerAnimated(true); // one page: nothing
    EXPECT_EQ(stack->currentController(), a);
}

TEST_F(PageStack, PopToInsertsAMissingPageAndDropsThoseAbove)
{
    Animation::setInstant(true);
    auto* a = page(QStringLiteral("A"));
    auto* b = page(QStringLiteral("B"));
    auto* c = page(QStringLiteral("C"));
    auto* d = page(QStringLiteral("D"));
    for (auto* p : {a, b, c})
        stack->doPushViewController_animated(p, true);
    stack->doPopToViewController_animated(d, true);
    EXPECT_EQ(stack->allControllers(), (QList<plat::ViewController*>{a, b, d}));
    EXPECT_TRUE(onScreen(d, stack));
    stack->doPushViewController_animated(c, true);
    stack->doPopToViewController_animated(a, true);
    EXPECT_EQ(stack->allControllers(), (QList<plat::ViewController*>{a}));
    stack->doPopToViewController_animated(a, true); // the top page: nothing
    EXPECT_EQ(stack->currentController(), a);
}

TEST_F(PageStack, PresentAndDismissSlideVertically)
{
    Animation::setInstant(true);
    auto* a = page(QStringLiteral("A"));
    auto* b = page(QStringLiteral("B"));
    stack->doPushViewController_animated(a, false);
    stack->doPresentModalViewController_animated(b, true);
    EXPECT_EQ(stack->currentController(), b);
    // Presenting the page already on top only rebinds it.
    stack->doPresentModalViewController_animated(b, true);
    EXPECT_EQ(stack->allControllers(), (QList<plat::ViewController*>{a, b}));

    Animation::setInstant(false);
    stack->doDismissModalViewController(true);
    EXPECT_TRUE(onScreen(a, stack)); // waits under the page sliding down
    ASSERT_TRUE(test::waitUntil([&] { return b->view()->frame().top() > 100; }));
    EXPECT_EQ(b->view()->frame().left(), 0);
    ASSERT_TRUE(test::waitUntil([&] { return !stack->isTransitionRunning(); }));
    EXPECT_EQ(stack->allControllers(), (QList<plat::ViewController*>{a}));
    EXPECT_EQ(b->view()->parentWidget(), nullptr);
}

TEST_F(PageStack, TapsAreIgnoredWhileASlideRuns)
{
    auto* a = page(QStringLiteral("A"));
    auto* b = page(QStringLiteral("B"));
    stack->doPushViewController_animated(a, false);
    auto* button = new plat::Button(b->view(), QRectF(0, 0, 320, 460));
    int taps = 0;
    QObject::connect(button, &plat::Button::tapped, [&] { ++taps; });
    stack->doPushViewController_animated(b, true);
    ASSERT_TRUE(test::waitUntil([&] { return b->view()->frame().left() < 200; }));
    ASSERT_TRUE(stack->isTransitionRunning());
    test::tapAt(stack->view(), QPointF(300, 200)); // over the incoming page
    EXPECT_EQ(taps, 0);
    ASSERT_TRUE(test::waitUntil([&] { return !stack->isTransitionRunning(); }));
    test::tapAt(stack->view(), QPointF(300, 200));
    EXPECT_EQ(taps, 1);
}

TEST_F(PageStack, FindsPagesByExactClass)
{
    Animation::setInstant(true);
    auto* a = page(QStringLiteral("A"));
    auto* o1 = new OtherPage(QStringLiteral("O1"), &log, stack);
    auto* b = page(QStringLiteral("B"));
    auto* o2 = new OtherPage(QStringLiteral("O2"), &log, stack);
    for (plat::ViewController* p : std::initializer_list<plat::ViewController*>{a, o1, b, o2})
        stack->doPushViewController_animated(p, false);
    EXPECT_EQ(stack->findController(QStringLiteral("OtherPage")), 3);
    EXPECT_EQ(stack->findController(QStringLiteral("NoticePage")), 2); // subclasses do not count
    EXPECT_EQ(stack->findControllerBefore(QStringLiteral("OtherPage")), a);
    EXPECT_EQ(stack->findControllerBefore(QStringLiteral("NoticePage")), nullptr); // the bottom entry
    EXPECT_EQ(stack->findController(QStringLiteral("Missing")), -1);
    stack->removeItemsAfterOf(o1);
    EXPECT_EQ(stack->allControllers(), (QList<plat::ViewController*>{a, o1}));
}

TEST_F(PageStack, AStackOwnedPageIsDeletedAfterItLeaves)
{
    Animation::setInstant(true);
    stack->doPushViewController_animated(page(QStringLiteral("A")), false);
    QPointer<plat::ViewController> loose = new NoticePage(QStringLiteral("L"), &log);
    stack->doPushViewController_animated(loose, true);
    stack->doPopViewControllerAnimated(true);
    ASSERT_TRUE(test::waitUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return loose.isNull();
    }));
}

// A page's own step, run by its timer while another page covers it: A at
// the bottom, the page under the top (B, or a page shown inside B, or a
// page that has already left), and T on top.
enum class Asker { UnderTop, InsideUnderTop, Gone };
enum class Step { Back, Home, PopToBottom, Push, Present, Dismiss };

struct CoveredStep
{
    const char* name;
    Asker asker;
    Step step;
};

void PrintTo(const CoveredStep& row, std::ostream* os)
{
    *os << row.name;
}

class CoveredPageStep : public PageStack, public ::testing::WithParamInterface<CoveredStep>
{
protected:
    void TearDown() override
    {
        plat::Clock::setManual(false);
        PageStack::TearDown();
    }

    void run(Step step, plat::ViewController* extra)
    {
        switch (step) {
        case Step::Back: stack->doPopViewControllerAnimated(true); break;
        case Step::Home: stack->doPopToRootViewControllerAnimated(true); break;
        case Step::PopToBottom: stack->doPopToViewController_animated(stack->allControllers().first(), true); break;
        case Step::Push: stack->doPushViewController_animated(extra, true); break;
        case Step::Present: stack->doPresentModalViewController_animated(extra, true); break;
        case Step::Dismiss: stack->doDismissModalViewController(true); break;
        }
    }
};

TEST_P(CoveredPageStep, TakesAtMostThatPageAndLeavesThePageOnTopAsItIs)
{
    const CoveredStep& row = GetParam();
    plat::Clock::setManual(true);
    Animation::setInstant(true);
    auto* a = page(QStringLiteral("A"));
    auto* b = page(QStringLiteral("B"));
    auto* gone = page(QStringLiteral("G"));
    auto* top = page(QStringLiteral("T"));
    auto* extra = page(QStringLiteral("X"));
    auto* inside = new NoticePage(QStringLiteral("I"), &log, b);
    b->view()->addSubview(inside->view());
    stack->doPushViewController_animated(a, false);
    stack->doPushViewController_animated(b, false);
    stack->doPushViewController_animated(gone, false);
    stack->doPopViewControllerAnimated(false);
    // The top page was presented: a dismiss would take it.
    if (row.step == Step::Dismiss)
        stack->doPresentModalViewController_animated(top, false);
    else
        stack->doPushViewController_animated(top, false);
    ASSERT_EQ(stack->allControllers(), (QList<plat::ViewController*>{a, b, top}));
    log.clear();

    plat::ViewController* asker = row.asker == Asker::UnderTop ? b : row.asker == Asker::InsideUnderTop ? inside : gone;
    bool ran = false;
    plat::MainThread::callLater(asker, 1000, [&, asker] {
        IPush::actFor(asker, [&] { run(row.step, extra); });
        ran = true;
    });
    plat::Clock::advance(1000);
    ASSERT_TRUE(test::waitUntil([&] { return ran && !stack->isTransitionRunning(); }));

    // The page under the top goes back from under it; a page inside it or
    // one that has left takes nothing by its Back.
    const bool takesItself = row.step == Step::Back ? row.asker == Asker::UnderTop
                                                    : row.asker != Asker::Gone
                                                          && (row.step == Step::Home || row.step == Step::PopToBottom);
    const QList<plat::ViewController*> left = takesItself ? QList<plat::ViewController*>{a, top}
                                                          : QList<plat::ViewController*>{a, b, top};
    EXPECT_EQ(stack->allControllers(), left);
    EXPECT_EQ(stack->currentController(), top);
    EXPECT_TRUE(onScreen(top, stack));
    EXPECT_EQ(log, QStringList{}) << "the page on top was told nothing, nothing else came";
    EXPECT_FALSE(extra->isViewLoaded() && extra->view()->parentWidget()) << "nothing opened over the page on top";
    EXPECT_EQ(IPush::mayMove(asker), false);

    // The same step of the page on top moves the stack as asked.
    if (row.step == Step::Back) {
        IPush::actFor(top, [&] { run(row.step, extra); });
        ASSERT_TRUE(test::waitUntil([&] { return !stack->isTransitionRunning(); }));
        EXPECT_NE(stack->currentController(), top);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Steps, CoveredPageStep,
    ::testing::Values(CoveredStep{"backOfThePageUnderTheTop", Asker::UnderTop, Step::Back},
                      CoveredStep{"homeOfThePageUnderTheTop", Asker::UnderTop, Step::Home},
                      CoveredStep{"popToOfThePageUnderTheTop", Asker::UnderTop, Step::PopToBottom},
                      CoveredStep{"pushOfThePageUnderTheTop", Asker::UnderTop, Step::Push},
                      CoveredStep{"presentOfThePageUnderTheTop", Asker::UnderTop, Step::Present},
                      CoveredStep{"dismissOfThePageUnderTheTop", Asker::UnderTop, Step::Dismiss},
                      CoveredStep{"backOfAPageInsideThePageUnderTheTop", Asker::InsideUnderTop, Step::Back},
                      CoveredStep{"pushOfAPageInsideThePageUnderTheTop", Asker::InsideUnderTop, Step::Push},
                      CoveredStep{"backOfAPageThatLeft", Asker::Gone, Step::Back},
                      CoveredStep{"pushOfAPageThatLeft", Asker::Gone, Step::Push}),
    [](const ::testing::TestParamInfo<CoveredStep>& info) { return std::string(info.param.name); });

// A page's step while another page covers it, as its replies and timers
// deliver it, with nothing in the step saying whose it is: A B C at the
// bottom, the page D under the top T. Its ways back take D and the pages
// down to where it goes from under T; nothing covers or changes T.
enum class Way { Timer, Notification, OwnOverride };
enum class Move { Back, PopToB, Home, PopAll, Push, Present, Alert, Sheet, ServiceAlert, Notice, Spinner };

struct CoveredMove
{
    std::string name;
    Way way;
    Move move;
};

void PrintTo(const CoveredMove& row, std::ostream* os)
{
    *os << row.name;
}

const QString kOwnEvent = QStringLiteral("covered.own");

// A page whose own handler (an override of its event table) calls the stack.
class AskerPage : public PageBase
{
    Q_OBJECT
public:
    using PageBase::PageBase;
    QStringList zetGetEvents() override { return {}; }
    ZetEventTable zetGetEventCallbacks() override
    {
        return {{kOwnEvent, ZetEcbParam::initWithSEL_Range(&AskerPage::onOwnEvent, 1)}};
    }
    void onOwnEvent(const plat::Notification&) { step(); }
    std::function<void()> step;
};

class CoveredPageMove : public PageStack, public ::testing::WithParamInterface<CoveredMove>
{
protected:
    void TearDown() override
    {
        plat::Clock::setManual(false);
        for (VJDialog* d : VJDialog::dialogStack())
            d->dismissAnimated(false);
        ZETActionSheet::endAll();
        PageBase::forceHiddeLoad();
        QCoreApplication::processEvents();
        PageStack::TearDown();
    }
};

TEST_P(CoveredPageMove, TakesThePagesFromItDownAndLeavesTheTopAsItIs)
{
    const CoveredMove& row = GetParam();
    plat::Clock::setManual(true);
    Animation::setInstant(true);
    auto* a = page(QStringLiteral("A"));
    auto* b = page(QStringLiteral("B"));
    auto* c = page(QStringLiteral("C"));
    auto* d = new AskerPage(stack);
    auto* top = page(QStringLiteral("T"));
    auto* extra = page(QStringLiteral("X"));
    for (plat::ViewController* p : std::initializer_list<plat::ViewController*>{a, b, c, d, top})
        stack->doPushViewController_animated(p, false);
    log.clear();

    bool ran = false;
    int serviceAlertsEnded = 0;
    d->step = [&] {
        switch (row.move) {
        case Move::Back: stack->doPopViewControllerAnimated(true); break;
        case Move::PopToB: stack->doPopToViewController_animated(b, true); break;
        case Move::Home: stack->doPopToRootViewControllerAnimated(true); break;
        case Move::PopAll: stack->doPopAllViewControllerAnimated(true); break;
        case Move::Push: stack->doPushViewController_animated(extra, true); break;
        case Move::Present: stack->doPresentModalViewController_animated(extra, true); break;
        case Move::Alert: PageBase::showNormAlert_message_btnTitle(QStringLiteral("提示"), QStringLiteral("删除成功"), {}); break;
        case Move::Sheet: (new ZETActionSheet(QString(), d, QStringLiteral("取消"), {QStringLiteral("是")}))->show(); break;
        // What a service asks of the shell inside the step.
        case Move::ServiceAlert:
            PageShellHooks().showNormAlert(QStringLiteral("提示"), QStringLiteral("删除失败，请稍后再试"),
                                           {QStringLiteral("知道了")}, 0, {}, [&](int) { ++serviceAlertsEnded; });
            break;
        case Move::Notice: PageShellHooks().showLoading_noticeDetail_autoHidde(false, QStringLiteral("设置成功"), true); break;
        case Move::Spinner: PageShellHooks().showLoading_noticeDetail_autoHidde(true, QStringLiteral("处理中..."), false); break;
        }
        ran = true;
    };
    switch (row.way) {
    case Way::Timer:
        plat::MainThread::callLater(d, 500, [d] { d->step(); });
        plat::Clock::advance(500);
        break;
    case Way::Notification: {
        // To an object the page owns.
        auto* part = new QObject(d);
        plat::NotificationCenter::defaultCenter()->addObserver(part, kOwnEvent, nullptr,
                                                               [d](const plat::Notification&) { d->step(); });
        plat::NotificationCenter::defaultCenter()->postNotification(kOwnEvent, nullptr);
        break;
    }
    case Way::OwnOverride:
        d->zetWatchEvent();
        d->zetTriggerEvent(kOwnEvent);
        break;
    }
    ASSERT_TRUE(test::waitUntil([&] { return ran && !stack->isTransitionRunning(); }));
    QCoreApplication::processEvents();

    QList<plat::ViewController*> left{a, b, c, d, top};
    if (row.move == Move::Back)
        left = {a, b, c, top};
    else if (row.move == Move::PopToB)
        left = {a, b, top};
    else if (row.move == Move::Home || row.move == Move::PopAll)
        left = {a, top};
    EXPECT_EQ(stack->allControllers(), left);
    EXPECT_TRUE(onScreen(top, stack));
    EXPECT_EQ(log, QStringList{}) << "the page on top was told nothing";
    EXPECT_FALSE(extra->isViewLoaded() && extra->view()->parentWidget()) << "nothing opened over the page on top";
    EXPECT_TRUE(VJDialog::dialogStack().isEmpty()) << "no alert over the page on top";
    EXPECT_EQ(ZETActionSheet::maskWindow(), nullptr) << "no sheet over the page on top";
    EXPECT_FALSE(PageBase::loadingToast() && PageBase::loadingToast()->isVisible()) << "no notice over the page on top";
    if (row.move == Move::ServiceAlert) {
        EXPECT_TRUE(test::waitUntil([&] { return serviceAlertsEnded == 1; })) << "the alert's owner is told it never showed";
        EXPECT_TRUE(VJDialog::dialogStack().isEmpty());
    }
}

std::vector<CoveredMove> coveredMoves()
{
    const std::pair<Way, const char*> ways[] = {
        {Way::Timer, "Timer"}, {Way::Notification, "Notification"}, {Way::OwnOverride, "OwnOverride"}};
    const std::pair<Move, const char*> moves[] = {{Move::Back, "back"},         {Move::PopToB, "popToAPageBelow"},
                                                  {Move::Home, "home"},         {Move::PopAll, "popAll"},
                                                  {Move::Push, "push"},         {Move::Present, "present"},
                                                  {Move::Alert, "alert"},       {Move::Sheet, "sheet"},
                                                  {Move::ServiceAlert, "serviceAlert"},
                                                  {Move::Notice, "notice"},     {Move::Spinner, "spinner"}};
    std::vector<CoveredMove> rows;
    for (const auto& [way, wayName] : ways)
        for (const auto& [move, moveName] : moves)
            rows.push_back({std::string(moveName) + "By" + wayName, way, move});
    return rows;
}

INSTANTIATE_TEST_SUITE_P(
    CoveredPageStep, CoveredPageMove, ::testing::ValuesIn(coveredMoves()),
    [](const ::testing::TestParamInfo<CoveredMove>& info) { return info.param.name; });

// A page that left the top by its own Back goes on with what it was asked
// to do next (a continuation a moment later) over the page it uncovered,
// and not over a page that came on top meanwhile.
TEST_F(PageStack, APageThatLeftTheTopGoesOnOnlyOverThePageItUncovered)
{
    Animation::setInstant(true);
    auto* a = page(QStringLiteral("A"));
    auto* b = page(QStringLiteral("B"));
    auto* check = page(QStringLiteral("C"));
    auto* next = page(QStringLiteral("N"));
    auto* cover = page(QStringLiteral("L"));
    stack->doPushViewController_animated(a, false);
    stack->doPushViewController_animated(b, false);
    stack->doPushViewController_animated(check, false);
    IPush::actFor(check, [&] { stack->doPopViewControllerAnimated(false); });
    ASSERT_EQ(stack->currentController(), b);
    EXPECT_TRUE(IPush::mayMove(check));
    // Its Back again takes nothing: it has gone already.
    IPush::actFor(check, [&] { stack->doPopViewControllerAnimated(false); });
    EXPECT_EQ(stack->allControllers(), (QList<plat::ViewController*>{a, b}));
    stack->doPushViewController_animated(cover, false);
    IPush::actFor(check, [&] { stack->doPushViewController_animated(next, false); });
    EXPECT_EQ(stack->allControllers(), (QList<plat::ViewController*>{a, b, cover}));
    IPush::actFor(cover, [&] { stack->doPushViewController_animated(next, false); });
    EXPECT_EQ(stack->allControllers(), (QList<plat::ViewController*>{a, b, cover, next}));
}

// A page that left the stack and is shown again inside a stacked page's view
// (the studio the home page's DIY tab takes back) is that page's: once that
// page shows another in its place, the page's steps are those of a page never
// stacked, not those of a page that left, whatever is on top.
TEST_F(PageStack, APageTakenBackIntoAStackedPageIsNoLongerOneThatLeft)
{
    Animation::setInstant(true);
    auto* home = page(QStringLiteral("H"));
    auto* studio = page(QStringLiteral("S"));
    auto* cover = page(QStringLiteral("L"));
    auto* next = page(QStringLiteral("N"));
    stack->doPushViewController_animated(home, false);
    stack->doPushViewController_animated(studio, false);
    IPush::actFor(studio, [&] { stack->doPopViewControllerAnimated(false); });
    ASSERT_EQ(stack->currentController(), home);
    const auto showInBodyThenAnother = [&](bool takenBack) {
        home->view()->addSubview(studio->view());
        if (takenBack)
            stack->takeBack(studio);
        EXPECT_TRUE(IPush::mayMove(studio)) << "shown by the page on top";
        plat::View::removeFromSuperview(studio->view());
    };
    showInBodyThenAnother(false);
    stack->doPushViewController_animated(cover, false);
    EXPECT_FALSE(IPush::mayMove(studio)) << "not taken back, it is still a page that left";
    stack->doPopViewControllerAnimated(false);

    showInBodyThenAnother(true);
    stack->doPushViewController_animated(cover, false);
    EXPECT_TRUE(IPush::mayMove(studio));
    IPush::actFor(studio, [&] { stack->doPushViewController_animated(next, false); });
    EXPECT_EQ(stack->allControllers(), (QList<plat::ViewController*>{home, cover, next}));
}

// A work's steps are the work's, not its holder's: the pages brought on for
// it (in its steps, or by a touch on its pages) and the answers asked in its
// steps lead nothing once the holder has ended it, even where the holder's
// page is on top and a page of the work left the stack by being taken off
// over it. The holder's own steps and those of its next work go on.
TEST_F(PageStack, AWorksStepsLeadNothingOnceItsHolderEndedIt)
{
    Animation::setInstant(true);
    auto* home = page(QStringLiteral("H"));
    auto* studio = page(QStringLiteral("S"));
    auto* replace = page(QStringLiteral("R"));
    auto* picker = page(QStringLiteral("P"));
    auto* next = page(QStringLiteral("N"));
    stack->doPushViewController_animated(home, false);
    home->view()->addSubview(studio->view());
    IPush::beginWork(studio);
    plat::Delivery::Answer answer;
    IPush::actFor(studio, [&] {
        stack->doPushViewController_animated(replace, false);
        answer = plat::Delivery::answerTo(nullptr);
    });
    // A touch on the work's page brings on another page of the work.
    stack->doPushViewController_animated(picker, false);
    ASSERT_EQ(stack->allControllers(), (QList<plat::ViewController*>{home, replace, picker}));
    // Taken off over the holder's page, as a link takes them: before the
    // work ends they would still go on over it.
    stack->doPopToViewController_animated(home, false);
    EXPECT_TRUE(IPush::mayMove(picker));

    IPush::endWork(studio);
    for (plat::ViewController* page : {static_cast<plat::ViewController*>(replace), static_cast<plat::ViewController*>(picker)}) {
        EXPECT_FALSE(IPush::mayMove(page)) << page->metaObject()->className();
        IPush::actFor(page, [&] { stack->doPushViewController_animated(next, false); });
    }
    answer([&] { stack->doPushViewController_animated(next, false); });
    EXPECT_EQ(stack->allControllers(), (QList<plat::ViewController*>{home}));

    // The holder's next work brings the kept page on again: it is that work's.
    IPush::beginWork(studio);
    IPush::actFor(studio, [&] { stack->doPushViewController_animated(replace, false); });
    EXPECT_TRUE(IPush::mayMove(replace));
    // Ended while its page is on top, the person's page still answers.
    IPush::endWork(studio);
    EXPECT_TRUE(IPush::mayMove(replace));
    IPush::actFor(replace, [&] { stack->doPopViewControllerAnimated(false); });
    EXPECT_EQ(stack->allControllers(), (QList<plat::ViewController*>{home}));
    IPush::actFor(studio, [&] { stack->doPushViewController_animated(next, false); });
    EXPECT_EQ(stack->allControllers(), (QList<plat::ViewController*>{home, next}));
}

} // namespace

#include "PushBaseControllerTest.moc"
