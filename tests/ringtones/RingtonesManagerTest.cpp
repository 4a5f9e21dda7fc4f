/*
 * Checks installing a tone file, making it the default for calls or messages, reading the default
 * and removing the tone. An install copies the file into the ringtone folder, adds an entry with a
 * GUID to the index plist and leaves that tone pending; a following set-default call writes
 * "itunes:" plus the GUID to the system preferences and uses the pending tone up. Tests therefore
 * install again before each default they set. Results are numbers, with 6 for success. Stored
 * plists are mostly read back with an outside tool or compared as bytes.
 */
#include "tests/ringtones/RingtonesFixture.h"

#include "ringtones/RecordDao.h"

#include <QProcess>
#include <QRegularExpression>

namespace {

// The name an install with track id 42 and no record id produces.
const QString kTone = QStringLiteral("chimLorup_42.m4r");

QString ringtoneFile(const QString& name)
{
    return plat::Paths::ringtoneFolder() + u'/' + name;
}

// The plist as the command-line tool reads it.
QVariantMap viaPlistutil(const QString& path)
{
    QProcess tool;
    // Needs plistutil on the search path. It turns the stored plist into XML on standard output,
    // so a file that only this program's own reader accepts would fail here.
    tool.start(QStringLiteral("plistutil"), {QStringLiteral("-i"), path, QStringLiteral("-f"), QStringLiteral("xml"),
                                             QStringLiteral("-o"), QStringLiteral("-")});
    EXPECT_TRUE(tool.waitForFinished(30000));
    EXPECT_EQ(tool.exitCode(), 0);
    return plat::PropertyList::fromData(tool.readAllStandardOutput()).toMap();
}

QVariantMap entryOf(const QString& name)
{
    // Each step gives an empty map if its key is missing, so an absent entry comes out as an empty
    // map.
    return viaPlistutil(plat::Paths::ringtoneIndexFile())
        .value(RingtonesManager::kRingtonesKey)
        .toMap()
        .value(name)
        .toMap();
}

} // namespace

TEST_F(RingtonesTest, FileNameFollowsTrackAndRecordIds)
{
    // Ids are cut to 32 bits: 4294967297 is 2^32 + 1 and becomes 1, and 2147483648 is 2^31 and
    // becomes -2147483648. A null and an empty record id both leave out the second part. Slashes
    // become underscores, so the last case stays a single file name and cannot point to another
    // folder.
    const struct { qint64 trkID; QString recordID; QString name; } cases[] = {
        {1, QString(), QStringLiteral("chimLorup_1.m4r")},
        {1, QStringLiteral(""), QStringLiteral("chimLorup_1.m4r")},
        {7, QStringLiteral("20141201"), QStringLiteral("chimLorup_7-20141201.m4r")},
        {4294967297LL, QString(), QStringLiteral("chimLorup_1.m4r")},
        {2147483648LL, QString(), QStringLiteral("chimLorup_-2147483648.m4r")},
        {3, QStringLiteral("../../x"), QStringLiteral("chimLorup_3-.._.._x.m4r")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RingtonesManager::newRingFileName_recordID(qint32(c.trkID), c.recordID), c.name) << c.trkID;
}

TEST_F(RingtonesTest, InstalledToneBecomesCallAndSmsDefaultKeepingOtherKeys)
{
    writePreferences({{QStringLiteral("ringtone"), QStringLiteral("<default>")},
                      {QStringLiteral("SBShowBatteryPercentage"), true}});
    // A foreign tone and an extra top-level key, both of which have to survive the install.
    ASSERT_TRUE(plat::PropertyList::writeFile(
        plat::Paths::ringtoneIndexFile(),
        QVariantMap{{QStringLiteral("Ringtones"),
                     QVariantMap{{QStringLiteral("Other.m4r"),
                                  QVariantMap{{QStringLiteral("GUID"), QStringLiteral("AAAA")},
                                              {QStringLiteral("Name"), QStringLiteral("别人的")},
                                              {QStringLiteral("Protected Content"), false}}}}},
                    {QStringLiteral("Version"), 3}}));

    EXPECT_FALSE(RingtonesManager::isRingtone(kTone));
    EXPECT_EQ(RingtonesManager::setAsRingtone_trkID_recordID_displayName(sourceTone("v1"), 42, QString(),
                                                                         QStringLiteral("小苹果")),
              6);
    // Read before setDefaultRingtone(), which clears it.
    const QString guid = RingtonesManager::getDefaultGUID();
    // The form is an upper-case UUID without braces.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"))
                    .match(guid)
                    .hasMatch())
        << guid.toStdString();
    EXPECT_EQ(RingtonesManager::setDefaultRingtone(), 6);
    // Setting the default used up the pending tone, so a second default needs another install.
    EXPECT_EQ(RingtonesManager::getDefaultGUID(), QString());

    EXPECT_EQ(readAll(ringtoneFile(kTone)), "v1");
    // The whole map is compared, so the new entry may hold nothing but these two keys.
    EXPECT_EQ(entryOf(kTone), (QVariantMap{{QStringLiteral("GUID"), guid}, {QStringLiteral("Name"), QStringLiteral("小苹果")}}));
    const QVariantMap index = viaPlistutil(plat::Paths::ringtoneIndexFile());
    EXPECT_EQ(index.value(QStringLiteral("Version")).toInt(), 3);
    // Compared as a QVariant, so the value must still be a boolean after the index was rewritten.
    EXPECT_EQ(entryOf(QStringLiteral("Other.m4r")).value(QStringLiteral("Protected Content")), QVariant(false));

    QVariantMap preferences = viaPlistutil(plat::Paths::systemPreferencesFile());
    EXPECT_EQ(preferences.value(QStringLiteral("ringtone")).toString(), QStringLiteral("itunes:") + guid);
    EXPECT_EQ(preferences.value(QStringLiteral("SBShowBatteryPercentage")), QVariant(true));
    EXPECT_TRUE(readAll(plat::Paths::systemPreferencesFile()).startsWith("bplist")) << "kept in its binary form";

    // Goes from the preference's GUID through the index to the file, which gives name and path.
    const RingtoneRecordPtr current = RingtonesManager::defaultRingtone();
    EXPECT_EQ(current->identifyName, guid);
    EXPECT_EQ(current->displayName, QStringLiteral("小苹果"));
    EXPECT_EQ(current->fileName, kTone);
    EXPECT_EQ(current->ringtonePath(), ringtoneFile(kTone));
    EXPECT_EQ(RingtonesManager::getDefaultRingtoneName(), kTone);
    // Only the call key was written, so there is no installed message tone yet.
    EXPECT_EQ(RingtonesManager::getDefaultRingtoneMsgName(), QString());

    // The SMS tone: install again (same entry), then the other key.
    EXPECT_EQ(RingtonesManager::setAsRingtone_trkID_recordID_displayName(sourceTone("v1"), 42, QString(),
                                                                         QStringLiteral("小苹果")),
              6);
    EXPECT_EQ(RingtonesManager::setDefaultRingtoneOnMsg(), 6);
    preferences = viaPlistutil(plat::Paths::systemPreferencesFile());
    EXPECT_EQ(preferences.value(QStringLiteral("sms-sound-identifier")).toString(), QStringLiteral("itunes:") + guid);
    EXPECT_EQ(RingtonesManager::defaultRingtoneOnMsg()->identifyName, guid);
    EXPECT_EQ(RingtonesManager::getDefaultRingtoneMsgName(), kTone);
}

TEST_F(RingtonesTest, ReinstallReplacesFileUnderSameEntryAndGuid)
{
    ASSERT_EQ(RingtonesManager::setAsRingtone_trkID_recordID_displayName(sourceTone("old"), 42, QString(),
                                                                         QStringLiteral("第一次")),
              6);
    const QString guid = RingtonesManager::getDefaultGUID();
    // Same track id with other bytes and another name.
    ASSERT_EQ(RingtonesManager::setAsRingtone_trkID_recordID_displayName(sourceTone("new"), 42, QString(),
                                                                         QStringLiteral("第二次")),
              6);
    EXPECT_EQ(RingtonesManager::getDefaultGUID(), guid);
    EXPECT_EQ(readAll(ringtoneFile(kTone)), "new");
    // The existing entry is kept as a whole, so the first name stays although a second was passed;
    // only the file changes.
    EXPECT_EQ(entryOf(kTone).value(QStringLiteral("Name")).toString(), QStringLiteral("第一次"));
    EXPECT_EQ(plist(plat::Paths::ringtoneIndexFile()).value(QStringLiteral("Ringtones")).toMap().size(), 1);
    // One file also means that no temporary copy was left behind.
    EXPECT_EQ(QDir(plat::Paths::ringtoneFolder()).entryList(QDir::Files), QStringList{kTone});
}

TEST_F(RingtonesTest, FailedCopyLeavesInstalledToneIntact)
{
    ASSERT_EQ(RingtonesManager::setAsRingtone_trkID_recordID_displayName(sourceTone("old"), 42, QString(),
                                                                         QStringLiteral("旧")),
              6);
    const QByteArray indexBefore = readAll(plat::Paths::ringtoneIndexFile());
    const QString folder = plat::Paths::ringtoneFolder();
    // Permissions do not stop root, so the copy's place is taken as well.
    QDir().mkpath(ringtoneFile(kTone + QStringLiteral(".part/x")));
    QDir().mkpath(ringtoneFile(QStringLiteral("chimLorup_43.m4r.part/x")));
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);

    // The result depends on the tone's history: 0 when an installed tone could not be replaced, 3
    // when a new one could not be copied.
    EXPECT_EQ(RingtonesManager::setAsRingtone_trkID_recordID_displayName(sourceTone("new"), 42, QString(),
                                                                         QStringLiteral("新")),
              0);
    EXPECT_EQ(RingtonesManager::setAsRingtone_trkID_recordID_displayName(sourceTone("new"), 43, QString(),
                                                                         QStringLiteral("新")),
              3);
    // Gives write access back, so that the temporary home can be cleared away.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    EXPECT_EQ(readAll(ringtoneFile(kTone)), "old");
    // The index is unchanged to the byte, so no entry was made for 43, whose file never arrived.
    EXPECT_EQ(readAll(plat::Paths::ringtoneIndexFile()), indexBefore);
    // The first install had left tone 42 pending; the failed ones take that away as well.
    EXPECT_EQ(RingtonesManager::setDefaultRingtone(), 5) << "a failed install leaves nothing pending";
}

TEST_F(RingtonesTest, MissingSourceLeavesNothingPending)
{
    writePreferences({{QStringLiteral("ringtone"), QStringLiteral("<default>")}});
    const QByteArray preferencesBefore = readAll(plat::Paths::systemPreferencesFile());
    // Leaves a tone pending, so the checks below show that a failed install clears it and does not
    // let the older tone become the default by mistake.
    ASSERT_EQ(RingtonesManager::setAsRingtone_trkID_recordID_displayName(sourceTone(), 42, QString(), QStringLiteral("在")),
              6);
    const QString missing = home.path() + QStringLiteral("/gone.m4r");
    // 43 was never installed and gives 1 for the missing source; 42 is already installed and gives
    // 0.
    const struct { qint32 trkID; int result; } cases[] = {{43, 1}, {42, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(RingtonesManager::setAsRingtone_trkID_recordID_displayName(missing, c.trkID, QString(), QStringLiteral("无")),
                  c.result);
        EXPECT_EQ(RingtonesManager::setDefaultRingtone(), 5);
        EXPECT_EQ(RingtonesManager::setDefaultRingtoneOnMsg(), 5);
    }
    EXPECT_EQ(readAll(plat::Paths::systemPreferencesFile()), preferencesBefore);
    EXPECT_FALSE(RingtonesManager::isRingtone(QStringLiteral("chimLorup_43.m4r")));
}

TEST_F(RingtonesTest, SetDefaultWithoutPreferencesFailsAndForgetsTheTone)
{
    ASSERT_EQ(RingtonesManager::setAsRingtone_trkID_recordID_displayName(sourceTone(), 42, QString(), QStringLiteral("铃")),
              6);
    // 1 means there is no preferences file, and none is created. The failed attempt still uses up
    // the pending tone, so the second call gives 5.
    EXPECT_EQ(RingtonesManager::setDefaultRingtone(), 1);
    EXPECT_EQ(RingtonesManager::setDefaultRingtone(), 5);
    EXPECT_FALSE(QFileInfo::exists(plat::Paths::systemPreferencesFile()));
}

TEST_F(RingtonesTest, CurrentToneReadsEveryFormOfThePreference)
{
    ASSERT_EQ(RingtonesManager::setAsRingtone_trkID_recordID_displayName(sourceTone(), 42, QString(), QStringLiteral("装的")),
              6);
    const QString guid = RingtonesManager::getDefaultGUID();
    const QString marimba = QStringLiteral("<default>");
    const QString triTone = QStringLiteral("Tri-tone");
    // The same value is put under both keys. Values that cannot be resolved, among them
    // "system:bark" with its wrong case, give each kind its own built-in tone: "<default>" for
    // calls, Tri-tone for messages. A literal "<default>" resolves, and gives the same record for
    // both.
    const struct { QVariant value; QString call; QString sms; } cases[] = {
        {QStringLiteral("itunes:") + guid, guid, guid},
        {QStringLiteral("itunes:0000"), marimba, triTone},
        {QStringLiteral("texttone:Bell"), QStringLiteral("Bell"), QStringLiteral("Bell")},
        {QStringLiteral("system:Bark"), QStringLiteral("Bark"), QStringLiteral("Bark")},
        {QStringLiteral("system:bark"), marimba, triTone},
        {QStringLiteral("<default>"), marimba, marimba},
        {QStringLiteral("anything"), marimba, triTone},
        {QVariant(), marimba, triTone},
    };
    for (const auto& c : cases) {
        QVariantMap preferences;
        // An invalid value leaves both keys out, which tests a preferences file without them.
        if (c.value.isValid())
            preferences = {{QStringLiteral("ringtone"), c.value}, {QStringLiteral("sms-sound-identifier"), c.value}};
        writePreferences(preferences);
        EXPECT_EQ(RingtonesManager::defaultRingtone()->identifyName, c.call) << c.value.toString().toStdString();
        EXPECT_EQ(RingtonesManager::defaultRingtoneOnMsg()->identifyName, c.sms) << c.value.toString().toStdString();
    }
    QFile::remove(plat::Paths::systemPreferencesFile());
    EXPECT_EQ(RingtonesManager::defaultRingtone()->displayName, QStringLiteral("马林巴琴"));
    // Tri-tone's file name, so a missing file gives the same fallback as a missing key.
    EXPECT_EQ(RingtonesManager::defaultRingtoneOnMsg()->fileName, QStringLiteral("Voicemail.caf"));
    // The file name is given only for an installed tone; the built-in fallback yields an empty
    // string.
    EXPECT_EQ(RingtonesManager::getDefaultRingtoneName(), QString());
}

TEST_F(RingtonesTest, RemovalResetsEveryKeyNamingTheToneAndItsContactRows)
{
    const int person = addPerson(QStringLiteral("张"), QStringLiteral("三"), {QStringLiteral("13800138000")});
    ASSERT_EQ(RingtonesManager::setAsRingtone_trkID_recordID_displayName(sourceTone(), 42, QString(), QStringLiteral("去")),
              6);
    // Taken before the next install, which replaces the pending GUID with its own.
    const QString guid = RingtonesManager::getDefaultGUID();
    ASSERT_EQ(RingtonesManager::setAsRingtone_trkID_recordID_displayName(sourceTone(), 9, QString(), QStringLiteral("留")),
              6);
    const QString kept = RingtonesManager::getDefaultGUID();
    RecordDao dao;
    // One contact uses both tones, the doomed one for calls and the other for messages, so removal
    // has to pick the row by tone and not by contact.
    ASSERT_TRUE(dao.insertData_value_identifier(person, QStringLiteral("itunes:") + guid, -1));
    ASSERT_TRUE(dao.insertData_value_identifier(person, QStringLiteral("itunes:") + kept, -2));
    writePreferences({{QStringLiteral("ringtone"), QStringLiteral("itunes:") + guid},
                      {QStringLiteral("sms-sound-identifier"), QStringLiteral("itunes:") + guid},
                      {QStringLiteral("SBOther"), 1}});

    // Both preference keys name this tone and both are reset by this one call. They go back to
    // different values, "<default>" for calls and "texttone:Tri-tone" for messages.
    RingtonesManager::removeRingtoneOnTrkID_recordID_sc(42, QString(), 1);

    const QVariantMap preferences = viaPlistutil(plat::Paths::systemPreferencesFile());
    EXPECT_EQ(preferences.value(QStringLiteral("ringtone")).toString(), QStringLiteral("<default>"));
    EXPECT_EQ(preferences.value(QStringLiteral("sms-sound-identifier")).toString(), QStringLiteral("texttone:Tri-tone"));
    EXPECT_EQ(preferences.value(QStringLiteral("SBOther")).toInt(), 1);
    EXPECT_FALSE(RingtonesManager::isRingtone(kTone));
    EXPECT_TRUE(RingtonesManager::isRingtone(QStringLiteral("chimLorup_9.m4r")));
    EXPECT_FALSE(QFileInfo::exists(ringtoneFile(kTone)));
    EXPECT_EQ(dao.getRingName_identifier(person, -1), QString());
    EXPECT_EQ(dao.getRingName_identifier(person, -2), QStringLiteral("itunes:") + kept);

    // A tone no key names leaves the preferences as they are.
    const QByteArray before = readAll(plat::Paths::systemPreferencesFile());
    RingtonesManager::removeRingtoneOnTrkID_recordID_sc(9, QString(), 2);
    EXPECT_EQ(readAll(plat::Paths::systemPreferencesFile()), before);
    EXPECT_FALSE(RingtonesManager::isRingtone(QStringLiteral("chimLorup_9.m4r")));
}

TEST_F(RingtonesTest, RemovalOfAnUnindexedNameStillDeletesItsFile)
{
    // Placed by hand, with no index at all. Removal works out the name from 5 and "r1" and must
    // not depend on an entry.
    writeFile(ringtoneFile(QStringLiteral("chimLorup_5-r1.m4r")), "stray");
    RingtonesManager::removeRingtoneOnTrkID_recordID_sc(5, QStringLiteral("r1"), 0);
    EXPECT_FALSE(QFileInfo::exists(ringtoneFile(QStringLiteral("chimLorup_5-r1.m4r"))));
    // Removing a tone does not create an index where there was none.
    EXPECT_FALSE(QFileInfo::exists(plat::Paths::ringtoneIndexFile()));
}

TEST_F(RingtonesTest, CorruptDeviceFilesFailWithoutBeingOverwritten)
{
    const QByteArray garbage("<plist>not really");
    writeFile(plat::Paths::ringtoneIndexFile(), garbage);
    writeFile(plat::Paths::systemPreferencesFile(), garbage);

    EXPECT_FALSE(RingtonesManager::isRingtone(kTone));
    // 4 means the index could not be read. The install stops without a pending tone, which is why
    // setting the default then gives 5.
    EXPECT_EQ(RingtonesManager::setAsRingtone_trkID_recordID_displayName(sourceTone(), 42, QString(), QStringLiteral("坏")),
              4);
    EXPECT_EQ(RingtonesManager::setDefaultRingtone(), 5);
    EXPECT_EQ(readAll(plat::Paths::ringtoneIndexFile()), garbage);

    // With a good index, the preferences still refuse.
    QFile::remove(plat::Paths::ringtoneIndexFile());
    ASSERT_EQ(RingtonesManager::setAsRingtone_trkID_recordID_displayName(sourceTone(), 42, QString(), QStringLiteral("坏")),
              6);
    // 4 for unreadable preferences, as opposed to 1 for missing ones. Writing here would replace
    // all of the user's other settings.
    EXPECT_EQ(RingtonesManager::setDefaultRingtone(), 4);
    EXPECT_EQ(readAll(plat::Paths::systemPreferencesFile()), garbage);
    EXPECT_EQ(RingtonesManager::defaultRingtone()->identifyName, QStringLiteral("<default>"));
    // The tone is installed, so the removal has real work to do, yet it must leave the unreadable
    // preferences as they are.
    RingtonesManager::removeRingtoneOnTrkID_recordID_sc(42, QString(), 1);
    EXPECT_EQ(readAll(plat::Paths::systemPreferencesFile()), garbage);
}

// An index whose "Ringtones" is no dictionary gets one, and the file as it
// was is kept beside it.
TEST_F(RingtonesTest, AWronglyTypedIndexIsKeptAsideBeforeItIsReplaced)
{
    // The file is a valid plist and only the type under "Ringtones" is wrong. Unlike an unreadable
    // index, which makes the install return 4, this one is replaced and the install succeeds.
    const QVariantMap wrong{{QStringLiteral("Ringtones"), QVariantList{QStringLiteral("Old.m4r")}},
                            {QStringLiteral("Version"), 3}};
    ASSERT_TRUE(plat::PropertyList::writeFile(plat::Paths::ringtoneIndexFile(), wrong));
    const QByteArray before = readAll(plat::Paths::ringtoneIndexFile());

    EXPECT_EQ(RingtonesManager::setAsRingtone_trkID_recordID_displayName(sourceTone(), 42, QString(), QStringLiteral("新")),
              6);
    // The copy must equal the old index byte for byte, as the list in it has no place in the new
    // dictionary.
    EXPECT_EQ(readAll(plat::Paths::ringtoneIndexFile() + QStringLiteral(".bad")), before);
    EXPECT_EQ(entryOf(kTone).value(QStringLiteral("Name")).toString(), QStringLiteral("新"));
}
