#pragma once

#include "ui/Action.h"

#include <QString>
#include <QVariant>

namespace plat {
class ViewController;
}

// What the base page asks of the navigation hub (RootViewController), whose
// pages belong to every subsystem. The hub registers itself when it loads;
// until then every call does nothing and every question answers no.
class IRootPage
{
public:
    virtual ~IRootPage() = default;

    // Whether a page of exactly that class is on the page stack.
    virtual bool isControllerExist(const QString& className);
    virtual void popToRingList();
    virtual void popToLibHome();
    virtual void gotoColorRingMgrView();
    virtual void refreshDIYController();
    virtual void popToActivityDetail();
    // Pops to the entry just below the lowest page of that class; false when none.
    virtual bool popToControllerBefore(const QString& className);
    virtual plat::ViewController* getFriendDetail();
    virtual plat::ViewController* getMenuController();
    // The notify-friends page; it calls action when the user leaves it.
    virtual void gotoNotificationController_action_crbtInfo(const plat::Action& action, const QVariant& crbtInfo);
    virtual void gotoInstallDebHome();

    // Never null.
    static IRootPage* _root();
    // Not owned; nullptr restores the silent default.
    static void set_root(IRootPage* hub);
};
