#pragma once

#include "core/ContactDataHook.h"

#include <QtGlobal>

// What the chosen-contacts strip tells its owner.
class ContactSelCreateDelegate
{
public:
    virtual ~ContactSelCreateDelegate() = default;
    // A chip's delete button was tapped.
    virtual void CallBackOnItemClick(const ABContactPtr& contact) { Q_UNUSED(contact); }
    // A layout ended; height is what it needed.
    virtual void CallBackOnLoadFinished(qreal height) { Q_UNUSED(height); }
};
