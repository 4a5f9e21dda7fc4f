/*
 * Checks how a tone is given to contacts, read back and removed again. Setting a tone installs the
 * track's file through RingtonesManager and then writes one ABMultiValue row per contact, with
 * identifier -1 for calls and -2 for messages; the outcome is also left in a global state number.
 * Reading goes the other way, from the row's value to a record, and falls back to the system
 * preferences. Rows are checked with SQL or with the sqlite3 tool, apart from the code that wrote
 * them. Several tests release the shared RingtoneSet to begin with a new one.
 */
#include "tests/ringtones/RingtonesFixture.h"

#include "ringtones/CallHistoryDao.h"
#include "ringtones/RecordDao.h"

#include "platform/CallHistory.h"
#include "platform/DeviceProfile.h"

#include <QProcess>

#include <thread>

namespace {

// The file need not exist, which lets a test pass a bad path. The id decides the installed file's
// name, so calls with the default 42 share one installed tone.
TrackInfoPtr trackWithFile(const QString& path, qint64 id = 42)
{
    auto track = std::make_shared<TrackInfo>();
    track->trkID = id;
    track->trkName = QStringLiteral("小苹果");
    track->targetFilePath = path;
    return track;
}

// The tone rows as the sqlite3 tool prints them: "record_id|identifier|value".
QStringList toneRowsViaSqlite3()
{
    QProcess tool;
    // Needs sqlite3 on the search path. Ordering by identifier puts the message row, -2, before
    // the call row, -1, for each contact.
    tool.start(QStringLiteral("sqlite3"),
               {plat::Paths::addressBookDatabase(),
                QStringLiteral("SELECT record_id, identifier, value FROM ABMultiValue WHERE property = 16 "
                               "ORDER BY record_id, identifier")});
    // Also false when the tool could not be started, so a machine without it fails here rather
    // than with an empty list.
    EXPECT_TRUE(tool.waitForFinished(30000));
    EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
    // Drops the empty piece after the last line break.
    return QString::fromUtf8(tool.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

} // namespace

class RingtoneSetTest : public RingtonesTest
{
protected:
    // Makes contacts in memory only, with no person stored in the address book. That allows ids
    // such as 0 and -1, and works when the book itself is missing or damaged.
    QList<ABContactPtr> contacts(const QList<int>& ids)
    {
        QList<ABContactPtr> list;
        for (int id : ids) {
            plat::AddressBook::Person person;
            person.recordID = id;
            person.lastName = QStringLiteral("联系人%1").arg(id);
            list.append(ABContact::contactWithRecord(person));
        }
        return list;
    }
};

TEST_F(RingtoneSetTest, CallAndSmsToneForOneAndManyContacts)
{
    const int a = addPerson(QStringLiteral("张"), QStringLiteral("三"));
    const int b = addPerson(QStringLiteral("李"), QStringLiteral("四"));
    // The number in the global state on success differs by kind: 1 for the call tone, 3 for the
    // message tone.
    const struct { int identifier; int success; } kinds[] = {{-1, 1}, {-2, 3}};
    for (const auto& kind : kinds) {
        // Contact a is set alone and then together with b, so a's row already exists the second
        // time and has to be updated.
        for (const QList<int>& ids : {QList<int>{a}, QList<int>{a, b}}) {
            const auto list = ContactData::contactsArray(true);
            QList<ABContactPtr> chosen;
            for (const auto& contact : list) {
                if (ids.contains(contact->recordID()))
                    chosen.append(contact);
            }
            // Each pass has a new source file, but the track id stays 42, so all four passes
            // install under the same name and GUID.
            const TrackInfoPtr track = trackWithFile(sourceTone());
            RingtoneSet* set = RingtoneSet::shared();
            const bool ok = kind.identifier == -1 ? set->doSetRingtone_trk_isUpdate(chosen, track, false)
                                                  : set->doSetMessagetone_trk_isUpdate(chosen, track, false);
            EXPECT_TRUE(ok);
            EXPECT_EQ(Global::getRingtoneSetState(), kind.success);
            EXPECT_TRUE(set->lastFailedRecordIDs().isEmpty());
        }
    }
    // Setting tones for contacts leaves the installed tone's GUID available here; the rows must
    // carry exactly this value.
    const QString guid = RingtonesManager::getDefaultGUID();
    ASSERT_FALSE(guid.isEmpty());
    const QString value = QStringLiteral("itunes:") + guid;
    // One row per contact and tone, updated rather than added again.
    EXPECT_EQ(toneRowsViaSqlite3(), (QStringList{QStringLiteral("%1|-2|%2").arg(a).arg(value),
                                                 QStringLiteral("%1|-1|%2").arg(a).arg(value),
                                                 QStringLiteral("%1|-2|%2").arg(b).arg(value),
                                                 QStringLiteral("%1|-1|%2").arg(b).arg(value)}));
    EXPECT_EQ(QDir(plat::Paths::ringtoneFolder()).entryList(QDir::Files), QStringList{QStringLiteral("chimLorup_42.m4r")});
    // With the update argument false, a template is stored for each chosen contact.
    EXPECT_TRUE(LocalRecordManager::getTemplateWithRecID(a));
    EXPECT_TRUE(LocalRecordManager::getTemplateWithRecID(b));

    const RingtoneRecordPtr call = RingtoneSet::shared()->ringRecordWithRecoID(b);
    EXPECT_EQ(call->identifyName, guid);
    // The row holds only the GUID; the name comes from the entry made when the track was
    // installed.
    EXPECT_EQ(call->displayName, QStringLiteral("小苹果"));
    EXPECT_FALSE(call->isSysDefault);
}

TEST_F(RingtoneSetTest, RowsOnSystemSevenCarryTheirOwnGuid)
{
    // Rows written under system 6.1 leave the guid column null, those under 7.0.4 fill it.
    const struct { QString version; bool guid; } cases[] = {{QStringLiteral("6.1"), false}, {QStringLiteral("7.0.4"), true}};
    int recordID = 0;
    for (const auto& c : cases) {
        // Set before the RecordDao is made, so that it works under the chosen version from its
        // start.
        plat::DeviceProfile::setValue(QStringLiteral("systemVersion"), c.version);
        RecordDao dao;
        // Record 1 serves the 6.1 case and record 2 the 7.0.4 case. No person was added for
        // either, so the dao does not ask for one.
        ASSERT_TRUE(dao.insertData_value_identifier(++recordID, QStringLiteral("<default>"), -1));
        ASSERT_TRUE(dao.insertData_value_identifier(recordID, QStringLiteral("<default>"), -2));
        const auto written = rows(QStringLiteral("record_id = ?"), {recordID});
        ASSERT_EQ(written.size(), 2);
        for (const QVariantMap& row : written) {
            EXPECT_EQ(row.value(QStringLiteral("label")).toInt(), 1);
            EXPECT_EQ(row.value(QStringLiteral("guid")).isNull(), !c.guid) << c.version.toStdString();
        }
        if (c.guid) {
            // Call and message rows of the same contact must not share a guid.
            EXPECT_NE(written.at(0).value(QStringLiteral("guid")), written.at(1).value(QStringLiteral("guid")));
        }
        EXPECT_EQ(dao.getRingName_identifier(recordID, -1), QStringLiteral("<default>"));
    }
}

TEST_F(RingtoneSetTest, OneFailedRowFailsTheWholeSettingAndNamesTheContact)
{
    const int a = addPerson(QStringLiteral("张"), QStringLiteral("三"));
    const int b = addPerson(QStringLiteral("李"), QStringLiteral("四"));
    addPerson(QStringLiteral("王"), QStringLiteral("五"));
    {
        // The book refuses b's row, as a locked or damaged record would.
        auto db = plat::SqlDatabase::open(plat::Paths::addressBookDatabase());
        // The trigger aborts only an INSERT for contact b; SQLite undoes that statement and leaves
        // the other rows alone.
        ASSERT_TRUE(db->execScript(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON ABMultiValue WHEN NEW.record_id = %1 "
                                                  "BEGIN SELECT RAISE(ABORT, 'refused'); END")
                                       .arg(b)));
    }
    EXPECT_FALSE(RingtoneSet::shared()->doSetRingtone_trk_isUpdate(ContactData::contactsArray(), trackWithFile(sourceTone()),
                                                                   true));
    // State 2 stands for rows that could not be written, whatever number of them failed.
    EXPECT_EQ(Global::getRingtoneSetState(), 2);
    EXPECT_EQ(RingtoneSet::shared()->lastFailedRecordIDs(), QList<int>{b});
    // The rows of the two other contacts stay: one refusal neither stops the run nor undoes what
    // was written.
    EXPECT_EQ(rows(QStringLiteral("property = 16")).size(), 2);
    EXPECT_FALSE(LocalRecordManager::getTemplateWithRecID(a)) << "an update adds no templates";
}

TEST_F(RingtoneSetTest, ContactsTrackAndFileDecideWhetherAnythingIsSet)
{
    const QString tone = sourceTone();
    // Record id 0 is a contact; below 0 is skipped.
    EXPECT_TRUE(RingtoneSet::shared()->doSetRingtone_trk_isUpdate(contacts({0, -1}), trackWithFile(tone), true));
    EXPECT_EQ(rows(QStringLiteral("property = 16")).size(), 1);
    EXPECT_EQ(rows(QStringLiteral("property = 16")).first().value(QStringLiteral("record_id")).toInt(), 0);

    // No contacts, no contact left after skipping the negative id, and no track: each is turned
    // down with state 4 before any row is written.
    const struct { QList<ABContactPtr> contacts; TrackInfoPtr track; } failing[] = {
        {{}, trackWithFile(tone)},
        {contacts({-1}), trackWithFile(tone)},
        {contacts({3}), nullptr},
    };
    for (const auto& c : failing) {
        // Clears the state, so that a 4 from the row before cannot pass for this row's result.
        Global::setRingtoneSetState(0);
        EXPECT_FALSE(RingtoneSet::shared()->doSetMessagetone_trk_isUpdate(c.contacts, c.track, true));
        EXPECT_EQ(Global::getRingtoneSetState(), 4);
    }

    // No file: a log entry, the state untouched, nothing installed.
    Global::setRingtoneSetState(0);
    // The folder exists but the file does not, and id 77 is used nowhere else in this test, so
    // nothing can be installed under it already.
    const QString missing = home.path() + QStringLiteral("/none.m4r");
    EXPECT_FALSE(RingtoneSet::shared()->doSetRingtone_trk_isUpdate(contacts({5}), trackWithFile(missing, 77), false));
    // The return value is false but the state is still 0, so a caller looking only at the state
    // would not learn of this failure.
    EXPECT_EQ(Global::getRingtoneSetState(), 0);
    EXPECT_FALSE(RingtonesManager::isRingtone(QStringLiteral("chimLorup_77.m4r")));
    EXPECT_FALSE(LocalRecordManager::getTemplateWithRecID(5));
    const QVariantMap log = plist(LocalRecordManager::getIFile() + u'/' + LocalRecordManager::kLogFile);
    // The log is keyed by the operation and holds the message with the full path.
    EXPECT_EQ(log.value(QStringLiteral("doSetRingtone")).toString(), QStringLiteral("文件:%1 不存在").arg(missing));
}

TEST_F(RingtoneSetTest, RowValuesReadBackAsRecords)
{
    // Installed first, because an "itunes:" value can be resolved only through an entry in the
    // tone index.
    ASSERT_EQ(RingtonesManager::setAsRingtone_trkID_recordID_displayName(sourceTone(), 42, QString(), QStringLiteral("装的")),
              6);
    const QString guid = RingtonesManager::getDefaultGUID();
    // These are the fallbacks, with a different tone for each kind so that a mix-up would show.
    writePreferences({{QStringLiteral("ringtone"), QStringLiteral("system:Harp")},
                      {QStringLiteral("sms-sound-identifier"), QStringLiteral("texttone:Bell")}});
    // A value that resolves gives its own tone. An unknown GUID or system name falls back to the
    // preference of the same kind: "itunes:GONE" for calls gives Harp, "system:Unknown" for
    // messages gives Bell. "<default>" is a tone of its own and does not fall back. Only the
    // installed tone is not marked as a system tone.
    const struct { QString value; int identifier; QString expected; bool sysDefault; } cases[] = {
        {QStringLiteral("itunes:") + guid, -1, guid, false},
        {QStringLiteral("itunes:GONE"), -1, QStringLiteral("Harp"), true},
        {QStringLiteral("system:Bark"), -1, QStringLiteral("Bark"), true},
        {QStringLiteral("texttone:Tri-tone"), -2, QStringLiteral("Tri-tone"), true},
        {QStringLiteral("<default>"), -2, QStringLiteral("<default>"), true},
        {QStringLiteral("system:Unknown"), -2, QStringLiteral("Bell"), true},
        {QString(), -1, QStringLiteral("Harp"), true},
        {QString(), -2, QStringLiteral("Bell"), true},
    };
    RecordDao dao;
    int recordID = 0;
    for (const auto& c : cases) {
        // A record id of its own for each case, so no case reads the row of another.
        ++recordID;
        // A null value means that no row is written at all, which tests a contact without a tone.
        if (!c.value.isNull()) {
            ASSERT_TRUE(dao.insertData_value_identifier(recordID, c.value, c.identifier));
        }
        RingtoneSet* set = RingtoneSet::shared();
        const RingtoneRecordPtr record =
            c.identifier == -1 ? set->ringRecordWithRecoID(recordID) : set->msgRecordWithRecoID(recordID);
        EXPECT_EQ(record->identifyName, c.expected) << c.value.toStdString();
        EXPECT_EQ(record->isSysDefault, c.sysDefault) << c.value.toStdString();
    }
}

TEST_F(RingtoneSetTest, RemovalDeletesExactlyTheRowsOfTheTone)
{
    const QString guid = QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF");
    auto db = plat::SqlDatabase::open(plat::Paths::addressBookDatabase());
    // Direct SQL, because some of these rows have a property or a value that setting a tone would
    // not produce.
    const QString insert = QStringLiteral("INSERT INTO ABMultiValue (record_id, property, identifier, label, value) "
                                          "VALUES (?, ?, ?, 1, ?)");
    // Only rows 1 and 2 may go: property 16 and a value of exactly "itunes:" plus the GUID. Row 5
    // has that text between two x characters, so a search for part of the value would wrongly
    // delete it, and row 4 has the exact value under another property.
    const struct { int record; int property; int identifier; QString value; bool stays; } seeded[] = {
        {1, 16, -1, QStringLiteral("itunes:") + guid, false},
        {2, 16, -2, QStringLiteral("itunes:") + guid, false},
        {3, 16, -1, QStringLiteral("itunes:OTHER"), true},
        {4, 13, 0, QStringLiteral("itunes:") + guid, true},            // a note that happens to hold the text
        {5, 16, -1, QStringLiteral("x itunes:") + guid + u'x', true},  // not this program's value
        {6, 3, 0, guid, true},
    };
    for (const auto& row : seeded)
        ASSERT_TRUE(db->exec(insert, {row.record, row.property, row.identifier, row.value}));

    // An empty GUID must match nothing; all six rows are still there.
    RingtoneSet::shared()->removeItemWithGUID(QString());
    EXPECT_EQ(rows(QStringLiteral("1")).size(), 6);
    RingtoneSet::shared()->removeItemWithGUID(guid);
    for (const auto& row : seeded)
        EXPECT_EQ(rows(QStringLiteral("record_id = ?"), {row.record}).size(), row.stays ? 1 : 0) << row.record;

    // Removing a contact's own tone: record id 0 is refused.
    ASSERT_TRUE(db->exec(insert, {0, 16, -1, QStringLiteral("itunes:X")}));
    // Record id 0 is refused here, although setting a tone accepts it as a contact.
    EXPECT_FALSE(RingtoneSet::shared()->doRemoveTeltoneWithRecoID(0));
    EXPECT_EQ(rows(QStringLiteral("record_id = 0")).size(), 1);
    // Removal by contact does not look at the value: row 3 carries a tone other than the one
    // removed above.
    EXPECT_TRUE(RingtoneSet::shared()->doRemoveTeltoneWithRecoID(3));
    EXPECT_EQ(rows(QStringLiteral("record_id = 3")).size(), 0);
}

TEST_F(RingtoneSetTest, MissingOrCorruptAddressBookFailsEveryRowAndIsLeftAlone)
{
    const QByteArray garbage("this is not a database, but the user's file");
    for (bool corrupt : {false, true}) {
        // Lets go of the object from the former pass before the file under it is replaced.
        RingtoneSet::releaseShared();
        QFile::remove(plat::Paths::addressBookDatabase());
        if (corrupt)
            writeFile(plat::Paths::addressBookDatabase(), garbage);
        writePreferences({{QStringLiteral("ringtone"), QStringLiteral("system:Harp")}});
        // The contact is made in memory, since this book cannot supply one.
        EXPECT_FALSE(RingtoneSet::shared()->doSetRingtone_trk_isUpdate(contacts({1}), trackWithFile(sourceTone()), true));
        EXPECT_EQ(Global::getRingtoneSetState(), 2);
        // Reading does not fail with the book; it gives the tone from the preferences.
        EXPECT_EQ(RingtoneSet::shared()->ringRecordWithRecoID(1)->identifyName, QStringLiteral("Harp"));
        EXPECT_FALSE(RingtoneSet::shared()->doRemoveMsgtoneWithRecoID(1));
        if (corrupt) {
            // A file that is no database must come through the attempts to set, read and remove
            // unchanged, and a missing one must not be created by them.
            EXPECT_EQ(readAll(plat::Paths::addressBookDatabase()), garbage);
        } else {
            EXPECT_FALSE(QFileInfo::exists(plat::Paths::addressBookDatabase()));
        }
    }
}

TEST_F(RingtoneSetTest, CallHistoryListsEachCallerOnceFromAWorkerThread)
{
    // Starts non-empty, so the check below passes only if the call really returned an empty list,
    // here because no call history exists yet.
    QStringList empty{QStringLiteral("sentinel")};
    // join() comes before the result is read, so the two threads never use the variable at the
    // same time.
    std::thread([&] { empty = RingtoneSet::shared()->getCallHistory(); }).join();
    EXPECT_TRUE(empty.isEmpty());

    const QString path = plat::CallHistory::path();
    ASSERT_TRUE(plat::CallHistory::create(path));
    const QDateTime when = QDateTime::fromSecsSinceEpoch(1400000000);
    // All calls have the same number, so callers are told apart by record id. 7 appears twice and
    // is listed once; 0 and -1 are left out.
    for (int id : {7, 3, 7, 0, -1, 12})
        ASSERT_TRUE(plat::CallHistory::addCall(path, QStringLiteral("13800138000"), id, when, 30, true));
    QStringList ids;
    // Makes the worker thread the first to ask for the shared object again, so it is created
    // there.
    RingtoneSet::releaseShared();
    std::thread([&] { ids = RingtoneSet::shared()->getCallHistory(); }).join();
    // Sorted as text, which puts "12" before "3".
    ids.sort();
    EXPECT_EQ(ids, (QStringList{QStringLiteral("12"), QStringLiteral("3"), QStringLiteral("7")}));
}
