#pragma once

#include <QString>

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
};
