/*
 * Hosts the friends' grid and passes events between it and the root page. Each load gives the grid
 * a pointer to the template store's own list, so what the grid deletes leaves the store too.
 * Appearing and address changes load unconditionally, while doLoadData_action first asks the
 * store's reload flag. The stored action runs when the grid enters its delete mode.
 */
#include "ringtones/pages/FriendManagerController.h"

#include "ringtones/pages/ZETFriendList.h"

#include "core/Global.h"
#include "core/LocalRecordManager.h"
#include "shell/IRootPage.h"

FriendManagerController::FriendManagerController(QObject* parent) : PageBase(parent) {}

void FriendManagerController::viewDidLoad()
{
    PageBase::viewDidLoad();
    m_list = new ZETFriendList(view(), QRectF(0, 0, 320, 360 + Global::adaptiveScreenHeith()));
    m_list->setDelegate(this);
}

void FriendManagerController::viewDidAppear(bool animated)
{
    PageBase::viewDidAppear(animated);
    doLoadData();
}

void FriendManagerController::doLoadData()
{
    // m_list is created in viewDidLoad, so the view is requested before the list is touched.
    view();
    // Cleared at each load, so that doLoadData_action does not load again for a change already
    // displayed.
    LocalRecordManager::setHasReloadFriends(false);
    m_list->doLoadData(&LocalRecordManager::getTemplateList());
}

void FriendManagerController::doLoadData_action(const plat::Action& action)
{
    m_editAction = action;
    if (LocalRecordManager::hasReloadFriends())
        doLoadData();
}

void FriendManagerController::addressUpdate()
{
    doLoadData();
}

void FriendManagerController::doDone()
{
    view();
    m_list->doShowDelBtn(false);
}

void FriendManagerController::didEditItems()
{
    doDone();
}

void FriendManagerController::Callback_onItemBeginEditState()
{
    Global::trackPageview(QStringLiteral("好友管理/删除好友联系人"));
    m_editAction();
}

void FriendManagerController::Callback_onItemEndEditState() {}

void FriendManagerController::Callback_onItemClick(int tid)
{
    IRootPage* hub = IRootPage::_root();
    // -8 is the tid of the "添加好友" tile, which has no detail page and leads to the contact picker
    // instead.
    if (tid == -8)
        hub->gotoContactViewOnAddFriend();
    else
        hub->gotoFriendDetailWithTid(tid);
}
