#pragma once

#include "core/ContactDataHook.h"
#include "core/DownUtilHook.h"
#include "core/LocalRecordManager.h"
#include "core/ShellHooks.h"

#include "platform/UserDefaults.h"
#include "tests/support/TempHome.h"

#include <QImage>
#include <QStringList>
#include <gtest/gtest.h>
#include <map>

// Stand-ins for the subsystems above the core services.
struct FakeContact
{
    int recordID = 0;
    QString name;
    QImage image;
};

class FakeContacts : public ContactDataHook
{
public:
    std::map<int, std::shared_ptr<FakeContact>> people;

    ABContactPtr add(int recordID, const QString& name, const QImage& image = QImage())
    {
        auto person = std::make_shared<FakeContact>(FakeContact{recordID, name, image});
        people[recordID] = person;
        return wrap(person);
    }
    static ABContactPtr wrap(const std::shared_ptr<FakeContact>& person)
    {
        // ABContact is the ringtones subsystem's type; the store only passes it back to the hook.
        return ABContactPtr(person, reinterpret_cast<ABContact*>(person.get()));
    }
    static FakeContact* unwrap(const ABContactPtr& contact) { return reinterpret_cast<FakeContact*>(contact.get()); }

    QList<ABContactPtr> contactsArray(bool) override
    {
        QList<ABContactPtr> all;
        for (const auto& [id, person] : people)
            all.append(wrap(person));
        return all;
    }
    ABContactPtr contactWithRecID(int recordID) override
    {
        const auto it = people.find(recordID);
        return it == people.end() ? nullptr : wrap(it->second);
    }
    int recordID(const ABContactPtr& contact) override { return unwrap(contact)->recordID; }
    QString displayName(const ABContactPtr& contact) override { return unwrap(contact)->name; }
    QImage image(const ABContactPtr& contact) override { return unwrap(contact)->image; }
};

class FakeDownloads : public DownUtilHook
{
public:
    QList<qint64> deleted;
    QString folder;

    void deleteDownTrack(const TrackInfoPtr& track) override { deleted.append(track->trkID); }
    QString getTrackPath(const TrackInfoPtr& track) override
    {
        return QStringLiteral("%1/%2.m4r").arg(folder).arg(track->trkID);
    }
};

class RecordingShell : public ShellHooks
{
public:
    QStringList toasts;
    void showLoading_noticeDetail_autoHidde(bool, const QString& text, bool) override { toasts.append(text); }
};

// A fresh data home and an unloaded store for each test; relaunch() forgets
// everything in memory as a new process would.
class StoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        LocalRecordManager::resetForTesting();
        downloads.folder = homePath(QStringLiteral("downloads"));
        ContactDataHook::setInstance(&contacts);
        DownUtilHook::setInstance(&downloads);
        ShellHooks::setInstance(&shell);
    }
    void TearDown() override
    {
        ShellHooks::setInstance(nullptr);
        DownUtilHook::setInstance(nullptr);
        ContactDataHook::setInstance(nullptr);
        LocalRecordManager::resetForTesting();
    }
    void relaunch()
    {
        LocalRecordManager::resetForTesting();
        plat::UserDefaults::reload();
        LocalRecordManager::doLoadAll();
    }
    QString local(const QString& name) const { return LocalRecordManager::getIFile() + u'/' + name; }

    QString homePath(const QString& name) const { return home.path() + u'/' + name; }

    test::TempHome home;
    FakeContacts contacts;
    FakeDownloads downloads;
    RecordingShell shell;
};
