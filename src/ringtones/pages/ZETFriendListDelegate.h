#pragma once

// What the friends' grid tells its page.
class ZETFriendListDelegate
{
public:
    virtual ~ZETFriendListDelegate() = default;
    virtual void Callback_onItemBeginEditState() {}
    virtual void Callback_onItemEndEditState() {}
    virtual void Callback_onItemClick(int tid) { (void)tid; }
};
