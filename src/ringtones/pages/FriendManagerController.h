#pragma once

#include "ringtones/pages/ZETFriendListDelegate.h"

#include "shell/PageBase.h"

class ZETFriendList;

// The friends tab: the template grid of the template store. A tap opens the
// friend detail page (or the contact picker for "添加好友"); entering the
// delete mode tells the home page, which shows its done button.
class FriendManagerController : public PageBase, public ZETFriendListDelegate
{
    Q_OBJECT
public:
    explicit FriendManagerController(QObject* parent = nullptr);

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;

    void doLoadData();
    // Keeps the target; reloads only when the template store changed.
    void doLoadData_action(const plat::Action& action);
    void addressUpdate() override;
    void doDone();
    void didEditItems();

    void Callback_onItemBeginEditState() override;
    void Callback_onItemEndEditState() override;
    void Callback_onItemClick(int tid) override;

    ZETFriendList* friendList() const { return m_list; }

private:
    ZETFriendList* m_list = nullptr;
    plat::Action m_editAction;
};
