#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <memory>

class ABContact;
using ABContactPtr = std::shared_ptr<ABContact>;

// What the ring-back tone service reads of the user's contacts: each
// contact's phone values and display name, and the caller lists built from
// them. The contacts service registers the real source at start; until then
// a contact has no numbers.
class CRBTContacts
{
public:
    virtual ~CRBTContacts() = default;

    // ABContact::phoneArray: every phone value as stored, in order.
    virtual QStringList phoneArray(const ABContactPtr& contact);
    // ABContact::displayName
    virtual QString displayName(const ABContactPtr& contact);

    // Never null.
    static CRBTContacts* instance();
    // Not owned; nullptr restores the empty default.
    static void setInstance(CRBTContacts* source);

    // A phone value reduced to its ASCII digits; null for a null or empty text.
    static QString getPhoneNumberFomat(const QString& phone);
    // The contact's numbers normalised, in order; empty values skipped.
    static QStringList getAllPhoneNumbersWithContact(const ABContactPtr& contact);
    // {"caller": "a,b|c", "callername": "A|B"}; empty when no contact has a
    // number. "|" and "," inside a name become a blank, so the groups of the
    // two texts stay aligned.
    static QVariantMap getAllPhoneNumberWithContacts(const QList<ABContactPtr>& contacts);
    // The last normalised number of each contact that has one.
    static QStringList getAllContactLastPhoneNumberWithContacts(const QList<ABContactPtr>& contacts);
    // Every normalised number of the contacts, as key and value.
    static QVariantMap phoneNumberDictWithContacts(const QList<ABContactPtr>& contacts);
    // How many phone values the contacts hold in all.
    static int phoneCountWithContacts(const QList<ABContactPtr>& contacts);
};
