#pragma once

#include "contacts/ABContact.h"

#include <QList>
#include <QStringList>
#include <QVariantMap>

// The process-wide copy of the address book: every person as an ABContact,
// indexed by normalised phone number and by record id, and the lookups built
// on them. Class operations; the cache is used on the main thread only.
class ContactData
{
public:
    ContactData() = delete;

    static inline const QString kCallerKey = QStringLiteral("caller");
    static inline const QString kCallerNameKey = QStringLiteral("callername");

    // The cached contacts; built when force is set or never built before.
    static QList<ABContactPtr> contactsArray(bool force = false);
    // Builds the cache when never built; null when none has that id.
    static ABContactPtr contactWithRecID(int recordID);
    // Never builds the cache.
    static ABContactPtr getContactWithRecoID(int recordID);

    static QStringList getAllPhoneNumbersWithContact(const ABContactPtr& contact);
    // The non-empty numbers joined by ","; null when none.
    static QString getAllPhoneNumberWithContact(const ABContactPtr& contact);
    // The caller list of ring-back tone requests: "caller" (each contact's
    // numbers joined by ",", contacts by "|") and "callername" (display names,
    // "|" and "," in them made blanks, " " for none), with the same number of
    // groups; empty when no contact has a number.
    static QVariantMap getAllPhoneNumberWithContacts(const QList<ABContactPtr>& contacts);
    static QStringList getAllContactLastPhoneNumberWithContacts(const QList<ABContactPtr>& contacts);
    static QVariantMap phoneNumberDictWithContacts(const QList<ABContactPtr>& contacts);
    static bool isContactPhones_inPhoneDict(const QStringList& numbers, const QVariantMap& phoneDict);
    // The distinct contacts owning any of the numbers (looked up unchanged).
    static QList<ABContactPtr> contactsInAddressBookByPhones(const QStringList& numbers);
    static QList<ABContactPtr> contactsInAddressBookByPhones(const QVariantMap& phoneDict);
    // Names of the contacts owning the keys, then the keys of no contact;
    // the key "0" (every caller) is never listed.
    static QStringList contactNamesOrPhonesInAddressBookByPhones(const QVariantMap& phoneDict);

    // Any thread.
    static bool searchResult_searchText(const QString& text, const QString& searchText);
    // ASCII digits only; a Chinese number with the international prefix
    // ("86" or "0086" before 11 digits) keeps its 11 digits. Null for null or
    // empty input.
    static QString getPhoneNumberFomat(const QString& phone);
    static bool doesStringContain_Withstr(const QString& text, const QString& character);

    // Registers the core's view of the contacts.
    static void installHook();
    // Forgets the cache (a fresh process, for tests).
    static void resetForTesting();
};
