#pragma once

#include "tests/core/CommandFixture.h"

#include "contacts/ContactData.h"
#include "core/UserSPInfo.h"
#include "crbt/CRBTManager.h"
#include "crbt/CRBTOperation.h"
#include "crbt/CRBTServiceHooks.h"
#include "crbt/SPProc.h"
#include "crbt/SPProcGeneral.h"
#include "platform/AddressBook.h"
#include "platform/Clock.h"
#include "platform/Paths.h"
#include "shell/IRootPage.h"

#include <QMutex>
#include <QMutexLocker>
#include <QThread>

// People written into the device's address book for the tests, read back
// as the contacts service gives them.
class TestContacts
{
public:
    // Needs the address book that SetUp() creates. The contact is found by its new record id, not
    // its name, so two people may share a name. A miss is reported as a test failure and returns
    // null, so the caller still runs on.
    ABContactPtr add(const QString& name, const QStringList& phones)
    {
        plat::AddressBook::Person person;
        person.lastName = name;
        for (const QString& phone : phones)
            person.phones.append({phone, plat::AddressBook::kMobileLabel});
        const int recordID = plat::AddressBook::instance()->addPerson(person);
        for (const ABContactPtr& contact : ContactData::contactsArray(true))
            if (contact->recordID() == recordID)
                return contact;
        ADD_FAILURE() << "no contact for " << name.toStdString();
        return nullptr;
    }
};

// What the processors asked of the navigation hub.
class RecordingHub : public IRootPage
{
public:
    void popToPaymentHome_action_trk(const plat::Action& action, const TrackInfoPtr&) override
    {
        ++wizardOpened;
        // The action is kept, not run, so a test can check that the wizard was asked for and
        // trigger the continuation itself. Only the latest action is held, while the counter
        // covers all calls.
        wizardAction = action;
    }
    void gotoCheckTel_action(const plat::Action& action) override
    {
        ++checkTelOpened;
        checkTelAction = action;
    }
    void gotoReplaceCRBTViewWithTrk_contacts_replaceType(const TrackInfoPtr& trk, const QList<ABContactPtr>&,
                                                         int type) override
    {
        // Keeps the requested pages in call order with their type; the contacts are not recorded.
        replacePages << qMakePair(trk, type);
    }
    void gotoSettingCRBTAfterDeletedViewWithTrk_contacts_replaceType(const TrackInfoPtr& trk,
                                                                     const QList<ABContactPtr>&, int type) override
    {
        afterDeletePages << qMakePair(trk, type);
    }

    int wizardOpened = 0;
    plat::Action wizardAction;
    int checkTelOpened = 0;
    plat::Action checkTelAction;
    QList<QPair<TrackInfoPtr, int>> replacePages;
    QList<QPair<TrackInfoPtr, int>> afterDeletePages;
};

// Every event of the manager, from any thread, with the state it had when posted.
class EventLog : public ZetEvent
{
public:
    struct Entry
    {
        QString name;
        // A copy taken inside the handler. The operation is shared and moves on, so reading its
        // state later would show the end state for every entry. It is -1 when the event carries no
        // operation.
        int state;
        CRBTOperationPtr operation;
        bool onMainThread;
        // The event itself, as a handler that runs later gets it.
        plat::Notification note;
    };

    EventLog()
    {
        // Subscribes to every event name the manager declares. The callback captures this and may
        // run on whichever thread posts the event, hence the lock around the list and the note of
        // the thread.
        for (const QString& name : CRBTManager::instance()->zetGetEvents())
            zetWatchEventName_Object_Callback(name, static_cast<ZetEvent*>(CRBTManager::instance()), [this](ZetEvent*, const plat::Notification& note) {
                const auto op = note.userInfo.value_or(QVariantMap())
                                    .value(CRBTManager::kCRBTKeyOperation)
                                    .value<CRBTOperationPtr>();
                QMutexLocker lock(&m_lock);
                m_entries << Entry{note.name, op ? op->state() : -1, op,
                                   QThread::currentThread() == QCoreApplication::instance()->thread(), note};
            });
    }
    // Unsubscribes before the list and its mutex are destroyed, since the callback uses both.
    ~EventLog() override { zetNoWatchEvent(); }
    QStringList zetGetEvents() override { return {}; }
    ZetEventTable zetGetEventCallbacks() override { return {}; }

    // Returns a copy made under the lock, so callers can loop over it while further events arrive.
    QList<Entry> entries() const
    {
        QMutexLocker lock(&m_lock);
        return m_entries;
    }
    // The states posted for one operation, in order.
    QList<int> statesOf(const CRBTOperationPtr& operation) const
    {
        // Goes through entries() and takes no lock of its own; QMutex is not recursive, so locking
        // here as well would deadlock.
        QList<int> out;
        for (const Entry& e : entries())
            if (e.operation == operation)
                out << e.state;
        return out;
    }
    // States 3, 4 and 5 count as ends: {1} is still running, {1, 3} is finished. With no event yet
    // the answer is false, which also keeps last() from being called on an empty list.
    bool finished(const CRBTOperationPtr& operation) const
    {
        const QList<int> states = statesOf(operation);
        return !states.isEmpty() && (states.last() == 3 || states.last() == 4 || states.last() == 5);
    }
    // Forgets ends as well, so an operation that finished before the call counts as unfinished
    // afterwards.
    void clear()
    {
        QMutexLocker lock(&m_lock);
        m_entries.clear();
    }

private:
    mutable QMutex m_lock;
    QList<Entry> m_entries;
};

class CrbtFixture : public CommandFixture
{
protected:
    // The base fixture goes first, and the old contacts and address book are dropped before the
    // new database is created. If that creation fails, the ASSERT ends SetUp() and the test body
    // is not run.
    void SetUp() override
    {
        CommandFixture::SetUp();
        CRBTServiceHooks::install();
        ContactData::resetForTesting();
        plat::AddressBook::resetInstance();
        ContactData::installHook();
        ASSERT_TRUE(plat::AddressBook::create(plat::Paths::addressBookDatabase()));
        // Registers a raw pointer to a member of this fixture, so TearDown() has to clear it
        // before the fixture is destroyed.
        IRootPage::set_root(&hub);
        CRBTManager::instance()->resetForTesting();
        // Drops a processor chosen by an earlier test, which would otherwise carry its carrier's
        // rules into this one.
        SPProc::changeSPWithSPInfo(nullptr);
        Global::setSetupCategory(3);
    }

    // The manager is reset while the hub is still registered, and the base fixture is torn down
    // last, in reverse of SetUp().
    void TearDown() override
    {
        CRBTManager::instance()->resetForTesting();
        IRootPage::set_root(nullptr);
        ContactData::resetForTesting();
        plat::AddressBook::resetInstance();
        // A test may have switched to the manual clock; the following tests expect real time
        // again.
        if (plat::Clock::isManual())
            plat::Clock::setManual(false);
        CommandFixture::TearDown();
    }

    // A logged-in user with the given carrier information (none: null).
    static std::shared_ptr<UserInfo> userWith(const std::shared_ptr<UserSPInfo>& sp, int istruemobile = 1,
                                              bool iscrbt = true, bool isdiy = true)
    {
        auto user = std::make_shared<UserInfo>();
        user->setUid(QStringLiteral("42"));
        user->setIstruemobile(istruemobile);
        user->setIscrbt(iscrbt);
        user->setIsdiy(isdiy);
        user->setSpinfo(sp);
        // Besides returning the user, this makes it the current one for the whole process and
        // marks it as logged in, so no login command is needed.
        Global::setUserInfo(user);
        Global::setLogined(true);
        return user;
    }

    // The limits are plain integers in a fixed order and easy to swap. For example, spinfo(2,
    // area, 5, 5, 10, 1) allows five tones, ten callers and one DIY place, with the three flags
    // left at 1.
    static std::shared_ptr<UserSPInfo> spinfo(int spcode, const QString& area, int crbtmax, int onsetcrbtmax,
                                              int setnummax, int diymax, int isonlinetodiy = 1, int isonline = 1,
                                              int isdiy = 1)
    {
        auto sp = std::make_shared<UserSPInfo>();
        sp->setSpcode(spcode);
        sp->setAreacode(area);
        sp->setCrbtmax(crbtmax);
        sp->setOnsetcrbtmax(onsetcrbtmax);
        sp->setSetnummax(setnummax);
        sp->setDiymax(diymax);
        sp->setIsonlinetodiy(isonlinetodiy);
        sp->setIsonline(isonline);
        sp->setIsdiy(isdiy);
        return sp;
    }

    // Builds a tone as if it had come from the carrier's list: type and ringType are both 3, and
    // by default it is not DIY. The caller text is stored exactly as given.
    static TrackInfoPtr tone(qint64 id, int diystate, const QString& caller, int isdiy = 0, int sourcetype = 1,
                             const QString& sourceid = QString())
    {
        auto t = std::make_shared<TrackInfo>();
        t->trkID = id;
        t->trkName = QStringLiteral("彩铃%1").arg(id);
        t->type = 3;
        t->ringType = 3;
        t->diystate = diystate;
        t->caller = caller;
        t->isdiy = isdiy;
        t->sourcetype = sourcetype;
        t->sourceid = sourceid;
        return t;
    }

    // Keeps order and repeats, so a test can compare a whole list of tones, including its order,
    // with plain numbers. The entries must not be null.
    static QList<qint64> ids(const QList<TrackInfoPtr>& list)
    {
        QList<qint64> out;
        for (const TrackInfoPtr& t : list)
            out << t->trkID;
        return out;
    }

    TestContacts contacts;
    RecordingHub hub;
};
