#pragma once

#include "core/ContactDataHook.h"

#include <QtGlobal>

// What a contact row tells its page after a tap changed the contact's mark.
class UCContactCellDelegate
{
public:
    virtual ~UCContactCellDelegate() = default;
    virtual void Callback_onItemClick(const ABContactPtr& contact) { Q_UNUSED(contact); }
};
