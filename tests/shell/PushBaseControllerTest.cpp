#include "platform/ui/Button.h"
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

} // namespace

#include "PushBaseControllerTest.moc"
