#pragma once

#include "core/ContactDataHook.h"

#include "platform/AddressBook.h"

#include <QImage>
#include <QStringList>

#include <atomic>

// One person of the address book and the names the program shows for it.
// The record is the reading of the book the contact was made from; it is
// never changed, so names and numbers may be read on any thread.
class ABContact
{
public:
    static inline const QString kUnknownName = QStringLiteral("未知");

    explicit ABContact(const plat::AddressBook::Person& record);
    static ABContactPtr contactWithRecord(const plat::AddressBook::Person& record);

    const plat::AddressBook::Person& record() const { return m_record; }
    int recordID() const { return m_record.recordID; }
    QString firstname() const { return m_record.firstName; }
    QString lastname() const { return m_record.lastName; }
    QString organization() const { return m_record.organization; }

    // Last name, a blank, first name, then the organisation, trimmed.
    QString contactName() const;
    bool noName() const;
    // The contact name; else the first phone value as stored; else "未知".
    QString displayName() const;
    // Phone values as stored, in the record's order; empty when none.
    QStringList phoneArray() const;
    // The raw platform label of each phone value (empty when none).
    QStringList phoneLabels() const;

    // The photo from the main thread's address book; null when none.
    QImage image() const;
    // The same through another handle (a worker's own).
    QImage imageIn(const plat::AddressBook& book) const;
    // Stages the PNG form as the person's photo in the main thread's book
    // (null removes it); the caller saves the book.
    void setImage(const QImage& image);

    bool isSel() const { return m_isSel.load(); }
    void setIsSel(bool selected) { m_isSel.store(selected); }
    QImage smallImg() const { return m_smallImg; }
    void setSmallImg(const QImage& image) { m_smallImg = image; }

private:
    const plat::AddressBook::Person m_record;
    std::atomic<bool> m_isSel{false};
    QImage m_smallImg;
};
