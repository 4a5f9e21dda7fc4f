#pragma once

#include <QString>
#include <functional>

namespace plat {
class ViewController;
class View;
} // namespace plat

// The page stack's operations as pages see them, through _push().
class IPush
{
public:
    virtual ~IPush() = default;
    virtual void doPushViewController_animated(plat::ViewController* page, bool animated) = 0;
    virtual void doPopViewControllerAnimated(bool animated) = 0;
    virtual void doPopToViewController_animated(plat::ViewController* page, bool animated) = 0;
    virtual void doPopToRootViewControllerAnimated(bool animated) = 0;
    // Back to the bottom page, the pages between leaving at once.
    virtual void doPopAllViewControllerAnimated(bool animated) = 0;
    virtual void doRemoveViewController(plat::ViewController* page) = 0;
    virtual void doPresentModalViewController_animated(plat::ViewController* page, bool animated) = 0;
    virtual void doDismissModalViewController(bool animated) = 0;
    virtual plat::ViewController* currentController() const = 0;
    // Class names compare exactly (subclasses do not count).
    virtual plat::ViewController* findControllerBefore(const QString& className) const = 0;
    virtual void addSubController_toView(plat::ViewController* page, plat::View* view) = 0;
    virtual void removeSubController(plat::ViewController* page) = 0;

    // The one page stack of the process; null before it loads.
    static IPush* _push();
    static void set_push(IPush* stack);

    // Runs a page's own step (its way back, what its reply or timer does)
    // as that page's: while another page covers it, the step moves nothing
    // over that page; its Back takes it alone off the stack. A step run
    // inside another page's step is that outer page's.
    static void actFor(plat::ViewController* page, const std::function<void()>& step);
    // Whether the page's step may move the stack now (push, pop, pop to a
    // page, pop home).
    static bool mayMove(const plat::ViewController* page);

protected:
    virtual void runFor(plat::ViewController* page, const std::function<void()>& step) { (void)page; step(); }
    virtual bool leadsFor(const plat::ViewController* page) const { (void)page; return true; }
};
