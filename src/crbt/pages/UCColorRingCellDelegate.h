#pragma once

class UCColorRingCell;

// Hears the action buttons of a ring-back tone row: 2 set as default,
// 3 set for contacts, 4 confirm (a friend's or a replacement's choice),
// 5 clear the contacts.
class UCColorRingCellDelegate
{
public:
    virtual ~UCColorRingCellDelegate() = default;
    virtual void Callback_onColorRingCellItemClick_actionID(UCColorRingCell* cell, int actionID) = 0;
};
