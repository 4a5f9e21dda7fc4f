/*
 * Checks the table of built-in tones, the search for their sound files, and the demo device that
 * supplies those files. The first test needs no sound files, the second creates a few by hand in
 * the temporary home, and the third lets DemoDevice fill the home from the index's own file list.
 * Records hold a file name and folder, and turn them into a path on the device only when asked.
 */
#include "tests/ringtones/RingtonesFixture.h"

#include "ringtones/RingtoneIndex.h"

#include "platform/audio/AudioProbe.h"
#include "platform/CallHistory.h"
#include "platform/DemoDevice.h"

using RingtoneCatalogueTest = RingtonesTest;

TEST_F(RingtoneCatalogueTest, IdentifiersResolveExactly)
{
    // The file name cannot be derived from the identifier: "Glass" is stored as sms-received3.caf,
    // and the folder differs between tones too.
    const struct { QString identifier; QString display; QString file; QString folder; } cases[] = {
        {QStringLiteral("Tri-tone"), QStringLiteral("三全音"), QStringLiteral("Voicemail.caf"), QStringLiteral("/System/Library/Audio/UISounds")},
        {QStringLiteral("Glass"), QStringLiteral("玻璃声"), QStringLiteral("sms-received3.caf"), QStringLiteral("/System/Library/Audio/UISounds")},
        {QStringLiteral("Piano Riff"), QStringLiteral("钢琴重复段"), QStringLiteral("Piano Riff.m4r"), QStringLiteral("/Library/Ringtones")},
        {QStringLiteral("Update"), QStringLiteral("整点新闻"), QStringLiteral("Update.caf"), QStringLiteral("/System/Library/Audio/UISounds")},
    };
    for (const auto& c : cases) {
        const RingtoneRecordPtr record = RingtoneIndex::shared()->recordWithIdentify(c.identifier);
        // Stops the test before a null record is read below.
        ASSERT_TRUE(record) << c.identifier.toStdString();
        EXPECT_EQ(record->displayName, c.display);
        EXPECT_EQ(record->fileName, c.file);
        EXPECT_EQ(record->fileDirectory, c.folder);
    }
    EXPECT_EQ(RingtoneIndex::shared()->allRecords().size(), 51);
    // Lookup respects case; "bark" is not taken for "Bark".
    EXPECT_FALSE(RingtoneIndex::shared()->recordWithIdentify(QStringLiteral("bark")));
    EXPECT_FALSE(RingtoneIndex::shared()->recordWithIdentify(QStringLiteral("Marimba")));
    // The index hands out one shared object per identifier, so the pointers are equal, whereas the
    // other record is a new object on each call. Compare that one by its fields, not by its
    // pointer.
    EXPECT_EQ(RingtoneRecord::recordTriTone(), RingtoneIndex::shared()->recordWithIdentify(QStringLiteral("Tri-tone")));
    EXPECT_NE(RingtoneRecord::recordMaLinBaQin(), RingtoneRecord::recordMaLinBaQin()) << "made on demand";
}

TEST_F(RingtoneCatalogueTest, SoundFileIsSearchedDepthFirstBelowItsFolder)
{
    const RingtoneRecordPtr marimba = RingtoneRecord::recordMaLinBaQin();
    // The record exists without its file; a missing sound shows as an empty path.
    EXPECT_TRUE(marimba->ringtonePath().isEmpty());
    const QString folder = plat::Paths::deviceFile(RingtoneIndex::kSpringBoardFolder);
    // The file is first put two folders down, where the search still has to find it.
    const QString nested = writeFile(folder + QStringLiteral("/Sounds/zh_CN/ring.m4r"), "ring");
    EXPECT_EQ(marimba->ringtonePath(), nested);
    const QString direct = writeFile(folder + QStringLiteral("/ring.m4r"), "ring");
    // A file directly in the folder wins over one further down. The same record now gives another
    // path, so the earlier answer was not stored.
    EXPECT_EQ(marimba->ringtonePath(), direct);

    // An empty file name must not match the folder itself, which exists by now.
    const auto noFile = RingtoneRecord::recordWithIdentify_display_file_directory(QStringLiteral("x"), QStringLiteral("x"),
                                                                                  QString(), RingtoneIndex::kSpringBoardFolder);
    EXPECT_TRUE(noFile->ringtonePath().isEmpty());
    // One step up from Sounds there really is a ring.m4r, so the empty answer shows that a name
    // cannot lead the search out of its folder.
    EXPECT_TRUE(RingtoneIndex::findFile_inPath(QStringLiteral("../ring.m4r"), folder + QStringLiteral("/Sounds")).isEmpty());
}

TEST_F(RingtoneCatalogueTest, DemoDeviceFillsAFreshRootOnce)
{
    // Removes the empty book made by the fixture, so that the demo device meets a root without
    // one.
    QFile::remove(plat::Paths::addressBookDatabase());
    ASSERT_TRUE(plat::DemoDevice::prepare(RingtoneIndex::shared()->builtInToneFiles()));

    for (const RingtoneRecordPtr& record : RingtoneIndex::shared()->allRecords())
        EXPECT_FALSE(record->ringtonePath().isEmpty()) << record->identifyName.toStdString();
    const struct { QString path; QString codec; } probes[] = {
        {RingtoneRecord::recordMaLinBaQin()->ringtonePath(), QStringLiteral("aac")},
        {RingtoneRecord::recordTriTone()->ringtonePath(), QStringLiteral("pcm_s16le")},
    };
    for (const auto& p : probes) {
        const plat::AudioProbe::Info info = plat::AudioProbe::probe(p.path);
        ASSERT_TRUE(info.ok) << info.error.toStdString();
        EXPECT_EQ(info.codec, p.codec);
        // Bounds in seconds, so the tones must really be playable and not just have the right
        // codec.
        EXPECT_GT(info.seconds, 2.0);
        EXPECT_LT(info.seconds, 6.0);
    }

    const auto contacts = ContactData::contactsArray(true);
    EXPECT_GE(contacts.size(), 35);
    int nameless = 0;
    int organisations = 0;
    int several = 0;
    for (const auto& contact : contacts) {
        // Adds 1 when the condition holds and 0 otherwise. The three counts make sure the demo
        // data contains the unusual contacts: a number without a name, an organisation alone, and
        // several numbers.
        nameless += contact->noName() && !contact->phoneArray().isEmpty();
        organisations += contact->firstname().isEmpty() && contact->lastname().isEmpty() && !contact->organization().isEmpty();
        several += contact->phoneArray().size() > 1;
    }
    EXPECT_GT(nameless, 0);
    EXPECT_GT(organisations, 0);
    EXPECT_GT(several, 0);
    EXPECT_EQ(ContactData::contactsInAddressBookByPhones(QStringList{QStringLiteral("13500001111")}).size(), 1)
        << "a number stored with +86";
    EXPECT_FALSE(RingtoneSet::shared()->getCallHistory().isEmpty());
    EXPECT_EQ(RingtonesManager::defaultRingtoneOnMsg()->identifyName, QStringLiteral("Tri-tone"));

    // A second start changes nothing.
    const QByteArray book = readAll(plat::Paths::addressBookDatabase());
    const QByteArray tone = readAll(RingtoneRecord::recordTriTone()->ringtonePath());
    ASSERT_TRUE(plat::DemoDevice::prepare(RingtoneIndex::shared()->builtInToneFiles()));
    EXPECT_EQ(readAll(plat::Paths::addressBookDatabase()), book);
    EXPECT_EQ(readAll(RingtoneRecord::recordTriTone()->ringtonePath()), tone);
}
