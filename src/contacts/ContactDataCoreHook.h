/*
 * Lets the core reach the contacts cache through the virtual functions of ContactDataHook; it
 * holds no state of its own.
 */
#pragma once

#include "core/ContactDataHook.h"

// The core's view of the contacts cache.
class ContactDataCoreHook : public ContactDataHook
{
public:
    QList<ABContactPtr> contactsArray(bool reload) override;
    ABContactPtr contactWithRecID(int recordID) override;
    int recordID(const ABContactPtr& contact) override;
    QString displayName(const ABContactPtr& contact) override;
    QImage image(const ABContactPtr& contact) override;
};
