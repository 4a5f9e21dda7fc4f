/*
 * Reads phone values and names through one replaceable source and turns them into digit-only
 * numbers and caller texts. The static helpers ask instance() for each contact's raw values, so a
 * source set with setInstance() changes the result of all of them. getAllPhoneNumbersWithContact()
 * is the shared step behind the caller map and the number dictionary.
 */
#include "CRBTContacts.h"

#include "ContactDataHook.h"

namespace {
CRBTContacts emptySource;
CRBTContacts* currentSource = &emptySource;
} // namespace

QStringList CRBTContacts::phoneArray(const ABContactPtr&)
{
    return {};
}

QString CRBTContacts::displayName(const ABContactPtr& contact)
{
    return ContactDataHook::instance()->displayName(contact);
}

CRBTContacts* CRBTContacts::instance()
{
    return currentSource;
}

void CRBTContacts::setInstance(CRBTContacts* source)
{
    // Null falls back to the static empty source, which is how instance() can promise a non-null
    // result.
    currentSource = source ? source : &emptySource;
}

QString CRBTContacts::getPhoneNumberFomat(const QString& phone)
{
    if (phone.isEmpty())
        return QString();
    QString digits = QStringLiteral("");
    for (const QChar c : phone) {
        // Only ASCII digits pass, so "+86 138-00" becomes "8613800": the country code stays and
        // the plus sign goes.
        if (c >= u'0' && c <= u'9')
            digits += c;
    }
    return digits;
}

QStringList CRBTContacts::getAllPhoneNumbersWithContact(const ABContactPtr& contact)
{
    QStringList numbers;
    if (!contact)
        return numbers;
    for (const QString& phone : instance()->phoneArray(contact)) {
        if (!phone.isEmpty())
            numbers << getPhoneNumberFomat(phone);
    }
    return numbers;
}

QVariantMap CRBTContacts::getAllPhoneNumberWithContacts(const QList<ABContactPtr>& contacts)
{
    QString caller;
    QString names;
    for (const ABContactPtr& contact : contacts) {
        QStringList numbers = getAllPhoneNumbersWithContact(contact);
        // A stored value without a digit, such as "ext", is not empty and so comes back as an
        // empty number; left in, it would put a stray comma into the caller text.
        numbers.removeAll(QString(""));
        if (numbers.isEmpty())
            continue;
        // Both texts get their separator together, and only once a group is already written, so a
        // skipped contact leaves no empty group.
        if (!caller.isEmpty()) {
            caller += u'|';
            names += u'|';
        }
        caller += numbers.join(u',');
        QString name = instance()->displayName(contact);
        name.replace(u'|', u' ').replace(u',', u' ');
        // A nameless contact still takes a blank, so the number of name groups matches the number
        // of caller groups.
        names += name.isEmpty() ? QStringLiteral(" ") : name;
    }
    if (caller.isEmpty())
        return {};
    return {{QStringLiteral("caller"), caller}, {QStringLiteral("callername"), names}};
}

QStringList CRBTContacts::getAllContactLastPhoneNumberWithContacts(const QList<ABContactPtr>& contacts)
{
    QStringList out;
    for (const ABContactPtr& contact : contacts) {
        const QStringList phones = contact ? instance()->phoneArray(contact) : QStringList();
        if (phones.isEmpty())
            continue;
        const QString last = getPhoneNumberFomat(phones.last());
        if (!last.isEmpty())
            out << last;
    }
    return out;
}

QVariantMap CRBTContacts::phoneNumberDictWithContacts(const QList<ABContactPtr>& contacts)
{
    QVariantMap dict;
    for (const ABContactPtr& contact : contacts) {
        // Two contacts sharing a number yield one entry, since the number is the key.
        for (const QString& number : getAllPhoneNumbersWithContact(contact))
            dict.insert(number, number);
    }
    return dict;
}

int CRBTContacts::phoneCountWithContacts(const QList<ABContactPtr>& contacts)
{
    int count = 0;
    for (const ABContactPtr& contact : contacts) {
        // Raw values are counted here, so empty and repeated ones count too.
        if (contact)
            count += int(instance()->phoneArray(contact).size());
    }
    return count;
}
