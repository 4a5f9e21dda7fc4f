/*
 * Keeps one process-wide copy of the address book and answers lookups by phone number and record
 * id from it. contactsArray() fills the list and both indexes from one reading. contactWithRecID()
 * and the lookups by phone call it first, so whichever runs first pays for the build, while
 * getContactWithRecoID() only scans what is already there. Index keys come from
 * getPhoneNumberFomat(), so a number has to be in that form to be found.
 */
#include "contacts/ContactData.h"

#include "contacts/ContactDataCoreHook.h"

#include <QHash>
#include <QSet>

namespace {

// The list and both indexes share the same contact objects, so a selection set on a contact is
// seen through each of them.
struct Cache
{
    // Tells an empty address book from one never read, so an empty one is not read again without
    // force.
    bool built = false;
    QList<ABContactPtr> contacts;
    QHash<QString, QList<ABContactPtr>> byPhone;
    QHash<QString, ABContactPtr> byRecordID;
};

Cache& cache()
{
    static Cache c;
    return c;
}

QString callerName(const ABContactPtr& contact)
{
    // The server splits the lists on these two characters.
    QString name = contact->displayName();
    name.replace(u'|', u' ').replace(u',', u' ');
    return name.isEmpty() ? QStringLiteral(" ") : name;
}

} // namespace

QList<ABContactPtr> ContactData::contactsArray(bool force)
{
    Cache& c = cache();
    if (c.built && !force)
        return c.contacts;
    // A rebuild makes new contact objects. Pointers held elsewhere stay valid, but selections and
    // small images set on the old objects do not carry over.
    c.contacts.clear();
    c.byPhone.clear();
    c.byRecordID.clear();
    c.built = true;
    const QList<plat::AddressBook::Person> people = plat::AddressBook::instance()->allPeople();
    for (const auto& person : people) {
        const ABContactPtr contact = ABContact::contactWithRecord(person);
        // A contact that stores one number twice, say with and without the prefix, is listed twice
        // under that key; the lookups by phone collapse it by record id.
        for (const QString& number : getAllPhoneNumbersWithContact(contact)) {
            // A value without digits gives an empty number, and indexing it would tie unrelated
            // contacts together under one empty key.
            if (!number.isEmpty())
                c.byPhone[number].append(contact);
        }
        c.byRecordID.insert(QString::number(contact->recordID()), contact);
        c.contacts.append(contact);
    }
    return c.contacts;
}

ABContactPtr ContactData::contactWithRecID(int recordID)
{
    if (contactsArray(false).isEmpty())
        return nullptr;
    return cache().byRecordID.value(QString::number(recordID));
}

ABContactPtr ContactData::getContactWithRecoID(int recordID)
{
    for (const ABContactPtr& contact : std::as_const(cache().contacts)) {
        if (contact->recordID() == recordID)
            return contact;
    }
    return nullptr;
}

// Values stored empty are dropped, but one without digits stays in the list as an empty text.
QStringList ContactData::getAllPhoneNumbersWithContact(const ABContactPtr& contact)
{
    QStringList numbers;
    if (!contact)
        return numbers;
    for (const QString& value : contact->phoneArray()) {
        if (!value.isEmpty())
            numbers.append(getPhoneNumberFomat(value));
    }
    return numbers;
}

QString ContactData::getAllPhoneNumberWithContact(const ABContactPtr& contact)
{
    QStringList numbers = getAllPhoneNumbersWithContact(contact);
    numbers.removeAll(QString());
    return numbers.isEmpty() ? QString() : numbers.join(u',');
}

QVariantMap ContactData::getAllPhoneNumberWithContacts(const QList<ABContactPtr>& contacts)
{
    QString callers;
    QString names;
    for (const ABContactPtr& contact : contacts) {
        const QString numbers = getAllPhoneNumberWithContact(contact);
        if (numbers.isEmpty())
            continue;
        // Separators go in only between contacts that have a number, and both texts grow together:
        // A with 1 and 2, then B with 3, give "1,2|3" and "A|B".
        if (!callers.isEmpty()) {
            callers += u'|';
            names += u'|';
        }
        callers += numbers;
        names += callerName(contact);
    }
    if (callers.isEmpty())
        return {};
    return {{kCallerKey, callers}, {kCallerNameKey, names}};
}

QStringList ContactData::getAllContactLastPhoneNumberWithContacts(const QList<ABContactPtr>& contacts)
{
    QStringList numbers;
    for (const ABContactPtr& contact : contacts) {
        const QStringList values = contact ? contact->phoneArray() : QStringList();
        if (values.isEmpty())
            continue;
        const QString last = getPhoneNumberFomat(values.last());
        if (!last.isEmpty())
            numbers.append(last);
    }
    return numbers;
}

QVariantMap ContactData::phoneNumberDictWithContacts(const QList<ABContactPtr>& contacts)
{
    // The map serves as a set: key and value are equal, and a number shared by contacts appears
    // once.
    QVariantMap dict;
    for (const ABContactPtr& contact : contacts) {
        for (const QString& number : getAllPhoneNumbersWithContact(contact))
            dict.insert(number, number);
    }
    return dict;
}

bool ContactData::isContactPhones_inPhoneDict(const QStringList& numbers, const QVariantMap& phoneDict)
{
    for (const QString& number : numbers) {
        if (phoneDict.contains(number))
            return true;
    }
    return false;
}

QList<ABContactPtr> ContactData::contactsInAddressBookByPhones(const QStringList& numbers)
{
    if (numbers.isEmpty() || contactsArray(false).isEmpty())
        return {};
    // Keyed by record id, so a contact owning several of the numbers comes back once; the result
    // has no particular order.
    QHash<QString, ABContactPtr> found;
    for (const QString& number : numbers) {
        for (const ABContactPtr& contact : cache().byPhone.value(number))
            found.insert(QString::number(contact->recordID()), contact);
    }
    return found.values();
}

QList<ABContactPtr> ContactData::contactsInAddressBookByPhones(const QVariantMap& phoneDict)
{
    return contactsInAddressBookByPhones(phoneDict.keys());
}

QStringList ContactData::contactNamesOrPhonesInAddressBookByPhones(const QVariantMap& phoneDict)
{
    const QString everyone = QStringLiteral("0");
    QStringList remaining = phoneDict.keys();
    remaining.removeAll(everyone);
    // Also keyed by record id: keys "0", "11", "12" and "13", with "11" and "12" owned by A, give
    // "A" and "13".
    QHash<int, QString> names;
    if (!contactsArray(false).isEmpty()) {
        for (const QString& number : phoneDict.keys()) {
            if (number == everyone || !cache().byPhone.contains(number))
                continue;
            for (const ABContactPtr& contact : cache().byPhone.value(number))
                names.insert(contact->recordID(), contact->contactName());
            remaining.removeAll(number);
        }
    }
    return QStringList(names.values()) + remaining;
}

bool ContactData::searchResult_searchText(const QString& text, const QString& searchText)
{
    // Null is refused but empty is not: an empty, non-null search text is a prefix of any text and
    // so matches.
    if (text.isNull() || searchText.isNull())
        return false;
    return text.startsWith(searchText, Qt::CaseInsensitive);
}

QString ContactData::getPhoneNumberFomat(const QString& phone)
{
    if (phone.isEmpty())
        return {};
    QString digits = QStringLiteral(""); // empty, not null, when there are no digits
    for (QChar c : phone) {
        if (c >= u'0' && c <= u'9')
            digits.append(c);
    }
    // The plus sign is already gone here, so "+86" with eleven digits counts 13 and "0086" with
    // eleven counts 15. The length test keeps a shorter number that merely starts with 86 whole.
    if (digits.size() == 13 && digits.startsWith(QStringLiteral("86")))
        return digits.mid(2);
    if (digits.size() == 15 && digits.startsWith(QStringLiteral("0086")))
        return digits.mid(4);
    return digits;
}

bool ContactData::doesStringContain_Withstr(const QString& text, const QString& character)
{
    // Only the first character of the second argument counts: "bc" is found in "abx".
    return !character.isEmpty() && text.contains(character.front());
}

void ContactData::installHook()
{
    // Static because only its address is registered, so it has to outlive this call.
    static ContactDataCoreHook hook;
    ContactDataHook::setInstance(&hook);
}

void ContactData::resetForTesting()
{
    cache() = Cache();
}
