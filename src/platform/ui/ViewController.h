#pragma once

#include "platform/ui/View.h"

#include <QObject>
#include <QPointer>

namespace plat {

// A page's controller: makes its view on first use (loadView, then
// viewDidLoad), may drop it again (unloadView -> viewDidUnload), and hears
// the appear and disappear calls from whoever shows it (the page stack).
//
//   class MyPage : public PageBase {
//       void viewDidLoad() override { PageBase::viewDidLoad(); buildViews(); }
//   };
class ViewController : public QObject
{
    Q_OBJECT
public:
    explicit ViewController(QObject* parent = nullptr);
    ~ViewController() override;

    View* view();
    bool isViewLoaded() const { return !view_.isNull(); }
    // Drops the view (when it is not on screen) and calls viewDidUnload.
    void unloadView();

    virtual void loadView();
    virtual void viewDidLoad() {}
    virtual void viewDidUnload() {}
    virtual void viewWillAppear(bool animated) { Q_UNUSED(animated); }
    virtual void viewDidAppear(bool animated) { Q_UNUSED(animated); }
    virtual void viewWillDisappear(bool animated) { Q_UNUSED(animated); }
    virtual void viewDidDisappear(bool animated) { Q_UNUSED(animated); }
    // The page stack took the page (parent) or let it go (null), whichever
    // way it went: its own Back, a page popping past it, a removal.
    virtual void didMoveToParentViewController(ViewController* parent) { Q_UNUSED(parent); }

protected:
    void setView(View* view);

private:
    QPointer<View> view_;
};

} // namespace plat
