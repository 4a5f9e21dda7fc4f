/*
 * Builds the name, phone and photo answers for one person of the address book. Names and phone
 * lists are worked out anew on each call from the stored record, while the photo is read from or
 * staged in an address book by record id. A change of names or numbers in the book therefore shows
 * only in a contact made from a new reading.
 */
#include "contacts/ABContact.h"

#include <QBuffer>

ABContact::ABContact(const plat::AddressBook::Person& record)
    : m_record(record)
{
}

ABContactPtr ABContact::contactWithRecord(const plat::AddressBook::Person& record)
{
    return std::make_shared<ABContact>(record);
}

QString ABContact::contactName() const
{
    QString name = m_record.lastName;
    if (!m_record.firstName.isEmpty())
        name += (name.isEmpty() ? QString() : QStringLiteral(" ")) + m_record.firstName;
    name += m_record.organization;
    return name.trimmed();
}

bool ABContact::noName() const
{
    return contactName().isEmpty();
}

QString ABContact::displayName() const
{
    const QString name = contactName();
    if (!name.isEmpty())
        return name;
    if (!m_record.phones.isEmpty())
        return m_record.phones.first().value;
    return kUnknownName;
}

QStringList ABContact::phoneArray() const
{
    QStringList values;
    for (const auto& phone : m_record.phones)
        values.append(phone.value);
    return values;
}

QStringList ABContact::phoneLabels() const
{
    QStringList labels;
    for (const auto& phone : m_record.phones)
        labels.append(phone.label);
    return labels;
}

QImage ABContact::image() const
{
    return imageIn(*plat::AddressBook::instance());
}

QImage ABContact::imageIn(const plat::AddressBook& book) const
{
    const QByteArray data = book.imageData(recordID());
    // Data that cannot be decoded gives a null image too, so a caller sees the same result as for
    // no photo.
    return data.isEmpty() ? QImage() : QImage::fromData(data);
}

void ABContact::setImage(const QImage& image)
{
    QByteArray png;
    if (!image.isNull()) {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
    }
    plat::AddressBook::instance()->setImageData(recordID(), png);
}
