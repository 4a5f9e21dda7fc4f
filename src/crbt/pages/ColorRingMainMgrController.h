#pragma once

#include "shell/PageBase.h"
#include "shell/SetupCategoryHold.h"

class ColorRingLocalMgrController;
class ColorRingRemoteMgrController;
class CustomeProgress;
namespace plat {
class Button;
class Label;
class View;
} // namespace plat

// The personal ring-back tone management page: a capacity bar with its
// count text in the top bar, and two tabs, the tones at the carrier and the
// drafts on the device. Only the tab on screen reacts to the ring-back tone
// operations; the page itself keeps the capacity up to date, and while
// another page covers it, the rows of the tab it shows.
class ColorRingMainMgrController : public PageBase
{
    Q_OBJECT
public:
    explicit ColorRingMainMgrController(QObject* parent = nullptr);

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void didMoveToParentViewController(plat::ViewController* parent) override;
    ZetEventTable zetGetEventCallbacks() override;

    void doLoadData();
    // The tab handler: the on-line tab, the drafts tab; any other sender
    // only stops playback.
    void btnNavClick(QObject* sender);
    void showEditableColorRingRemote(bool) {}
    void setProgress_max(int count, int max);
    void updateCrbtCapacity();
    void popBack();

    void handleGetColorRingList(const plat::Notification& note);
    void handleDelColorRing(const plat::Notification& note);
    void handleSetCRBT(const plat::Notification& note);

    // The body's height on this screen.
    static qreal bodyHeight();

    plat::Button* btnRemoteMgr = nullptr;
    plat::Button* btnLocalMgr = nullptr;
    plat::View* imageViewSelMask = nullptr;
    plat::View* viewBody = nullptr;
    plat::Label* labelProgress = nullptr;
    ColorRingRemoteMgrController* remoteCtrl = nullptr;
    ColorRingLocalMgrController* localCtrl = nullptr;
    CustomeProgress* viewLimitProgress = nullptr;

private:
    void onCapacityEvent(const plat::Notification& note);
    void removeTab(plat::ViewController* page);

    SetupCategoryHold _category;
};
