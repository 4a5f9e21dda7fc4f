/*
 * Gives the ringtone tests a temporary home with its own address book, plus helpers to write and
 * read files, preferences, people and rows. The home is a member, so it exists before SetUp() runs
 * and outlives TearDown(); the services are reset at both ends because their state is shared by
 * the whole process. Helpers that read go to the disk again on each call, so a test sees what was
 * stored and not what a service remembers.
 */
#pragma once

#include "contacts/ContactData.h"
#include "ringtones/RingtoneSet.h"
#include "ringtones/RingtonesManager.h"

#include "core/Global.h"
#include "core/LocalRecordManager.h"
#include "platform/AddressBook.h"
#include "platform/Paths.h"
#include "platform/PropertyList.h"
#include "platform/SqlDatabase.h"
#include "tests/support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

// A fresh home with an empty address book, the system preferences and the
// per-process state of the ringtone services forgotten.
class RingtonesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The shared objects are dropped before the new book is created, so that none carries over
        // from an earlier test. A failed creation is fatal, and the test body then does not run.
        RingtonesManager::resetForTesting();
        RingtoneSet::releaseShared();
        ContactData::resetForTesting();
        plat::AddressBook::resetInstance();
        ContactData::installHook();
        ASSERT_TRUE(plat::AddressBook::create(plat::Paths::addressBookDatabase()));
    }

    void TearDown() override
    {
        // Runs while the temporary home still exists; the hook is cleared as it would otherwise
        // outlive the test.
        RingtoneSet::releaseShared();
        ContactData::resetForTesting();
        plat::AddressBook::resetInstance();
        ContactDataHook::setInstance(nullptr);
        LocalRecordManager::resetForTesting();
    }

    // Creates missing folders and replaces an existing file. The path is returned even if opening
    // failed, which is recorded as a test failure.
    static QString writeFile(const QString& path, const QByteArray& bytes)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    // A downloaded tone file with recognisable bytes.
    QString sourceTone(const QByteArray& bytes = "tone-bytes")
    {
        // The counter gives each source its own name, 1.m4r, 2.m4r and so on, so a later tone does
        // not overwrite an earlier one.
        return writeFile(home.path() + QStringLiteral("/src/%1.m4r").arg(++m_sources), bytes);
    }

    static QByteArray readAll(const QString& path)
    {
        QFile file(path);
        // A missing file and an empty one both give empty bytes; use QFileInfo::exists() to tell
        // them apart.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Gives an empty map if the content is not a dictionary.
    static QVariantMap plist(const QString& path) { return plat::PropertyList::readFile(path).toMap(); }

    static void writePreferences(const QVariantMap& values)
    {
        // A failure here leaves only this helper, and the calling test goes on.
        ASSERT_TRUE(plat::PropertyList::writeFile(plat::Paths::systemPreferencesFile(), values,
                                                  plat::PropertyList::Format::Binary));
    }

    static int addPerson(const QString& last, const QString& first, const QStringList& phones = {},
                         const QString& organization = QString())
    {
        plat::AddressBook::Person person;
        person.lastName = last;
        person.firstName = first;
        person.organization = organization;
        for (const QString& phone : phones)
            person.phones.append({phone, plat::AddressBook::kMobileLabel});
        // The returned id is the person's ROWID and the record_id to use in tone rows.
        return plat::AddressBook::instance()->addPerson(person);
    }

    // Rows of the address book's multi-value table, read with SQLite.
    static QList<QVariantMap> rows(const QString& where, const QVariantList& values = {})
    {
        auto db = plat::SqlDatabase::open(plat::Paths::addressBookDatabase());
        QList<QVariantMap> result;
        // The condition is pasted into the statement as it is; varying values belong in the bound
        // list. "1" selects all rows.
        EXPECT_TRUE(db && db->exec(QStringLiteral("SELECT * FROM ABMultiValue WHERE ") + where, values, &result));
        return result;
    }

    test::TempHome home;

private:
    int m_sources = 0;
};
