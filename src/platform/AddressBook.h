#pragma once

#include "platform/SqlDatabase.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class QFileSystemWatcher;

namespace plat {

// The phone's address book over the device root's "AddressBook.sqlitedb":
// people with first, last and organisation names, multi-value phones with
// labels, photos and the authorisation status. instance() is the main
// thread's handle; a worker makes a handle of its own with the constructor.
class AddressBook
{
public:
    enum class Authorization { NotDetermined = 0, Restricted = 1, Denied = 2, Authorized = 3 };

    // Row properties of the multi-value table.
    static constexpr int kPhoneProperty = 3;
    static constexpr int kRingtoneProperty = 16;
    // Platform labels of phone values.
    static inline const QString kMobileLabel = QStringLiteral("_$!<Mobile>!$_");
    static inline const QString kHomeLabel = QStringLiteral("_$!<Home>!$_");
    static inline const QString kWorkLabel = QStringLiteral("_$!<Work>!$_");
    static inline const QString kMainLabel = QStringLiteral("_$!<Main>!$_");
    static inline const QString kIPhoneLabel = QStringLiteral("iPhone");

    struct Phone
    {
        QString value;
        QString label; // raw platform label; empty when the value has none
    };
    struct Person
    {
        int recordID = -1;
        QString firstName;
        QString lastName;
        QString organization;
        QList<Phone> phones;
    };

    // Opens the database at path (default: Paths::addressBookDatabase());
    // isOpen() is false when it is missing or no database.
    explicit AddressBook(const QString& path = QString());
    ~AddressBook();

    // Makes an empty address book at path; false when one is already there
    // or it cannot be made.
    static bool create(const QString& path);

    bool isOpen() const { return bool(m_db); }
    QString errorString() const { return m_error; }
    QString path() const { return m_path; }

    // Restricted when the book cannot be opened; Authorized unless the
    // book's properties say otherwise.
    Authorization authorizationStatus() const;
    bool setAuthorizationStatus(Authorization status);

    // Every person in record-id order; empty on error.
    QList<Person> allPeople() const;
    // The person's photo (PNG bytes) with pending changes applied; empty when none.
    QByteArray imageData(int recordID) const;
    // Stages a photo (empty removes it) until save().
    void setImageData(int recordID, const QByteArray& png);
    bool hasUnsavedChanges() const { return !m_pendingImages.isEmpty(); }
    bool save();

    // Adds a person at once; the new record id, or -1.
    int addPerson(const Person& person);
    bool removePerson(int recordID);

    // fn runs on the main thread whenever another handle or process commits
    // a change to the book (not for this handle's own writes). Main thread.
    void setChangeCallback(QObject* receiver, std::function<void()> fn);

    // The process-wide handle of the main thread, opened on first use.
    static AddressBook* instance();
    // Drops the process-wide handle; the next instance() opens it again.
    static void resetInstance();

private:
    void checkForChange();

    QString m_path;
    std::shared_ptr<SqlDatabase> m_db;
    mutable QString m_error;
    QHash<int, QByteArray> m_pendingImages;
    QFileSystemWatcher* m_watcher = nullptr;
    QPointer<QObject> m_receiver;
    std::function<void()> m_onChange;
    qint64 m_dataVersion = -1;
};

} // namespace plat
