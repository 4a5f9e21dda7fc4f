/*
 * Passes the core's questions on to the contacts cache or to the contact itself, and answers a
 * null contact with id 0, a null name or a null image.
 */
#include "contacts/ContactDataCoreHook.h"

#include "contacts/ContactData.h"

QList<ABContactPtr> ContactDataCoreHook::contactsArray(bool reload)
{
    return ContactData::contactsArray(reload);
}

ABContactPtr ContactDataCoreHook::contactWithRecID(int recordID)
{
    return ContactData::contactWithRecID(recordID);
}

int ContactDataCoreHook::recordID(const ABContactPtr& contact)
{
    return contact ? contact->recordID() : 0;
}

QString ContactDataCoreHook::displayName(const ABContactPtr& contact)
{
    return contact ? contact->displayName() : QString();
}

QImage ContactDataCoreHook::image(const ABContactPtr& contact)
{
    return contact ? contact->image() : QImage();
}
