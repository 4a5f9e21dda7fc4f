#pragma once

#include <QImage>
#include <QList>
#include <QString>
#include <memory>

// The address-book contact of the ringtones subsystem (shared record).
class ABContact;
using ABContactPtr = std::shared_ptr<ABContact>;

// The contacts cache (ContactData) belongs to the ringtones subsystem, above
// the core services. It registers the real hook at start; until then there
// are no contacts.
class ContactDataHook
{
public:
    virtual ~ContactDataHook() = default;

    // ContactData::contactsArray: the cached contacts; rebuilt when reload is
    // set or nothing is cached yet.
    virtual QList<ABContactPtr> contactsArray(bool reload);
    // ContactData::contactWithRecID: the cached contact, or null.
    virtual ABContactPtr contactWithRecID(int recordID);

    // What the friend templates read of a contact.
    virtual int recordID(const ABContactPtr& contact);      // ABContact::recordID
    virtual QString displayName(const ABContactPtr& contact); // ABContact::displayName
    virtual QImage image(const ABContactPtr& contact);      // ABContact::image; null when none

    // Never null.
    static ContactDataHook* instance();
    // Not owned; nullptr restores the empty default.
    static void setInstance(ContactDataHook* hook);
};
