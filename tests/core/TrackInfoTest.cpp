#include "core/TrackInfo.h"

#include "platform/PropertyList.h"

#include <QDateTime>
#include <QJsonDocument>
#include <gtest/gtest.h>
#include <ctime>

namespace {

QVariantMap json(const char* text)
{
    return QJsonDocument::fromJson(text).toVariant().toMap();
}

TrackInfo ring(const QVariantMap& dict, TrackInfo::Source source = TrackInfo::Source::Server)
{
    TrackInfo track;
    track.initRingJson(dict, source);
    return track;
}

QString localDate(qint64 secs)
{
    return QDateTime::fromSecsSinceEpoch(secs).toString(QStringLiteral("yyyy-MM-dd"));
}

} // namespace

TEST(TrackInfoRing, EmptyDictionaryGivesTheDocumentedDefaults)
{
    const TrackInfo track = ring({});
    EXPECT_EQ(track.trkID, 0);
    EXPECT_EQ(track.sourceid, QStringLiteral(""));
    EXPECT_FALSE(track.sourceid.isNull());
    EXPECT_EQ(track.sourcetype, 2);
    for (const QString& counter : {track.ringdownnum, track.ringtestnum, track.ringm4rsize, track.ringmp3size})
        EXPECT_EQ(counter, QStringLiteral("0"));
    EXPECT_TRUE(track.trkName.isNull());
    EXPECT_TRUE(track.trkReleaseTime.isNull());
}

TEST(TrackInfoRing, ReadsAlternativeKeysOnlyAsFallbacks)
{
    struct Case {
        const char* json;
        qint64 trkID;
        const char* artName;
        const char* synopsis;
    } cases[] = {
        {R"({"objid":0,"ringid":123})", 123, nullptr, nullptr},
        {R"({"objid":"77","ringid":123})", 77, nullptr, nullptr},
        {R"({"singer":"S"})", 0, "S", nullptr},
        {R"({"artname":"A","singer":"S"})", 0, "A", nullptr},
        {R"({"artname":null,"singer":"S"})", 0, "S", nullptr},
        {R"({"introduction":"I"})", 0, nullptr, "I"},
        {R"({"synopsis":"Y","introduction":"I"})", 0, nullptr, "Y"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        const TrackInfo track = ring(json(c.json));
        EXPECT_EQ(track.trkID, c.trkID);
        EXPECT_EQ(track.cid, c.trkID);
        EXPECT_EQ(track.artName, c.artName ? QString::fromUtf8(c.artName) : QString());
        EXPECT_EQ(track.synopsis, c.synopsis ? QString::fromUtf8(c.synopsis) : QString());
    }
}

TEST(TrackInfoRing, ConvertsTextsAndNumbers)
{
    const TrackInfo track = ring(json(R"({
        "objid": "-42abc", "type": "7", "hot": 3.9, "diystate": "x", "ispay": true,
        "name": 12345, "caller": 0, "isActivity": "true", "downloadProgress": "0.5",
        "ringType": " +3", "puid": "-17", "crbtprice": [1], "picpath": {"a": 1}
    })"));
    EXPECT_EQ(track.trkID, -42);         // a negative number text stays negative
    EXPECT_EQ(track.type, 7);
    EXPECT_EQ(track.hot, 3);             // truncated toward zero
    EXPECT_EQ(track.diystate, 0);        // a text without digits reads 0
    EXPECT_EQ(track.ispay, 1);
    EXPECT_EQ(track.trkName, QStringLiteral("12345"));
    EXPECT_EQ(track.caller, QStringLiteral("0"));
    EXPECT_TRUE(track.isActivity);
    EXPECT_FLOAT_EQ(track.downloadProgress, 0.5f);
    EXPECT_EQ(track.ringType, 3);
    EXPECT_EQ(track.puid, -17);
    EXPECT_EQ(track.crbtprice, 0);       // a list is no number: ignored
    EXPECT_TRUE(track.trkPicAddress.isNull());
}

TEST(TrackInfoRing, NullLeavesFieldsAlone)
{
    TrackInfo track;
    track.url = QStringLiteral("http://x/a.mp3");
    track.crbtprice = 5;
    track.initRingJson(json(R"({"url":null,"crbtprice":null,"sourceid":null,"sourcetype":null,"sptype":null})"));
    EXPECT_EQ(track.url, QStringLiteral("http://x/a.mp3"));
    EXPECT_EQ(track.crbtprice, 5);
    EXPECT_EQ(track.sourceid, QStringLiteral(""));
    EXPECT_EQ(track.sourcetype, 2);
}

TEST(TrackInfoRing, ClampsTimesToThirtyTwoBitsAndDerivesDates)
{
    struct Case {
        QVariant addtime;
        qint64 seconds;
        bool hasDate;
    } cases[] = {
        {1, 1, false},
        {86400, 86400, true},
        {1.4e12, 2147483647, true},          // a millisecond value clamps
        {QStringLiteral("1.4e12"), 2147483647, true},
        {-5e12, -2147483648LL, false},
        {1370000000.9, 1370000000, true},    // truncated toward zero
        {QStringLiteral("-20"), -20, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.addtime.toString().toStdString());
        const TrackInfo track = ring({{QStringLiteral("addtime"), c.addtime}, {QStringLiteral("saveTime"), c.addtime}});
        EXPECT_EQ(track.addtime, c.seconds);
        EXPECT_EQ(track.saveTime, c.seconds);
        EXPECT_EQ(track.trkReleaseTime, c.hasDate ? localDate(c.seconds) : QString());
        EXPECT_EQ(track.trkSaveTime, c.hasDate ? localDate(c.seconds) : QString());
    }
    EXPECT_TRUE(ring({{QStringLiteral("addtime"), 1.4e12}}).trkReleaseTime.startsWith(QStringLiteral("2038-01")));
}

TEST(TrackInfoRing, ServerRepliesNeverSetLocalPaths)
{
    const QVariantMap dict = json(R"({"targetFilePath":"/etc/passwd","targetMp3FilePath":"/tmp/x.mp3",
                                      "trkSysFilePath":"/var/x.m4r","name":"n"})");
    const TrackInfo fromServer = ring(dict);
    EXPECT_TRUE(fromServer.targetFilePath.isNull());
    EXPECT_TRUE(fromServer.targetMp3FilePath.isNull());
    EXPECT_TRUE(fromServer.trkSysFilePath.isNull());
    EXPECT_EQ(fromServer.trkName, QStringLiteral("n"));

    const TrackInfo fromStore = ring(dict, TrackInfo::Source::Store);
    EXPECT_EQ(fromStore.targetFilePath, QStringLiteral("/etc/passwd"));
    EXPECT_EQ(fromStore.targetMp3FilePath, QStringLiteral("/tmp/x.mp3"));
    EXPECT_EQ(fromStore.trkSysFilePath, QStringLiteral("/var/x.m4r"));
}

TEST(TrackInfoRing, WritesTheFixedKeySet)
{
    TrackInfo empty;
    const QVariantMap written = empty.toRingJson();
    const QStringList always{"objid", "addtime", "saveTime", "type", "ispay", "isnew", "sptype", "purview",
                             "downloadStatus", "state", "goodid", "puid", "ringType", "isdiy", "diystate",
                             "crbtprice", "sourcetype", "hot", "activityType", "activityState", "isActivity",
                             "downloadProgress"};
    EXPECT_EQ(QStringList(written.keys()), [&] { QStringList s = always; s.sort(); return s; }());
    EXPECT_EQ(written.value("objid").metaType().id(), QMetaType::LongLong);
    EXPECT_EQ(written.value("isActivity").metaType().id(), QMetaType::Bool);
    EXPECT_EQ(written.value("downloadProgress").metaType().id(), QMetaType::Double);

    TrackInfo full;
    const QStringList whenPresent{"name", "artname", "picpath", "synopsis", "trkSpid", "trkRecordID",
                                  "targetFilePath", "targetMp3FilePath", "ringdownnum", "ringtestnum",
                                  "ringm4rsize", "mp3playtime", "m4rplaytime", "ringsource", "trkSysFilePath",
                                  "wavplaytime", "caller", "url", "sourceid"};
    QVariantMap source;
    for (const QString& key : whenPresent)
        source.insert(key, QStringLiteral("v-") + key);
    source.insert("ringmp3size", "9");
    source.insert("partid", 55);
    source.insert("ispublic", 1);
    source.insert("arrayTrackFileUrl", QVariantList{QVariantMap{{"url", "http://a"}, {"type", 3}}});
    full.initRingJson(source, TrackInfo::Source::Store);
    const QVariantMap back = full.toRingJson();
    for (const QString& key : whenPresent)
        EXPECT_EQ(back.value(key).toString(), QStringLiteral("v-") + key) << key.toStdString();
    for (const char* readOnly : {"partid", "ringmp3size", "ispublic", "ringid", "singer", "introduction"})
        EXPECT_FALSE(back.contains(readOnly)) << readOnly;
    EXPECT_EQ(back.value("arrayTrackFileUrl").toList().size(), 1);
    EXPECT_EQ(back.size(), always.size() + whenPresent.size() + 1);

    // Read back from the stored form: the read-only fields come back as defaults.
    TrackInfo again;
    again.initRingJson(back, TrackInfo::Source::Store);
    EXPECT_EQ(again.partid, 0);
    EXPECT_EQ(again.ringmp3size, QStringLiteral("0"));
    EXPECT_EQ(again.ispublic, 0);
    EXPECT_EQ(again.toRingJson(), back);
}

// Keys the ring form does not read, sorting before, between and after the
// ones it does (capitals before small letters), change nothing.
TEST(TrackInfoRing, OtherKeysAroundTheRingKeysChangeNothing)
{
    const QVariantMap plain = json(R"({"objid":5,"name":"N","artname":"A","addtime":1370000000,"url":"u",
                                       "sourcetype":3,"ringType":2,"arrayTrackFileUrl":[{"url":"http://a","type":3}],
                                       "synopsis":"S","downloadProgress":0.5,"isActivity":true,"caller":"138"})");
    const TrackInfo expected = ring(plain, TrackInfo::Source::Store);
    const char* others[] = {"", "0", "A", "Name", "OBJID", "aaa", "arrayTrackFileUrl0", "name ", "namf", "objid_",
                            "ringTypf", "singer2", "t", "url\u0001", "zzz", "~", "铃声"};
    for (const char* other : others) {
        SCOPED_TRACE(other);
        QVariantMap dict = plain;
        dict.insert(QString::fromUtf8(other), QStringLiteral("other"));
        EXPECT_EQ(ring(dict, TrackInfo::Source::Store).toRingJson(), expected.toRingJson());
    }
    QVariantMap all = plain;
    for (const char* other : others)
        all.insert(QString::fromUtf8(other), 99);
    EXPECT_EQ(ring(all, TrackInfo::Source::Store).toRingJson(), expected.toRingJson());
    EXPECT_EQ(expected.trkID, 5);
    EXPECT_EQ(expected.arrayTrackFileUrl.size(), 1);
}

TEST(TrackInfoRing, SurvivesAPropertyListRoundTrip)
{
    TrackInfo track;
    track.initRingJson(json(R"({"objid":8000000000,"name":"来电","addtime":1370000000,"saveTime":2147483647,
                               "downloadProgress":0.25,"isActivity":1,"diystate":31,"caller":"0,138",
                               "sourceid":"","trkRecordID":"r1"})"), TrackInfo::Source::Store);
    const QVariantMap written = track.toRingJson();
    const QVariant reread = plat::PropertyList::fromData(plat::PropertyList::toData(written));
    TrackInfo back;
    back.initRingJson(reread.toMap(), TrackInfo::Source::Store);
    EXPECT_EQ(back.toRingJson(), written);
    EXPECT_EQ(back.trkID, 8000000000LL);
    EXPECT_EQ(back.saveTime, 2147483647);
    EXPECT_EQ(back.trkSaveTime, track.trkSaveTime);
}

// A list's records get the local dates single records get, in zones with
// daylight saving (whole and half hours), across transitions and midnights,
// in any order; a change of zone shows in the next list.
TEST(TrackInfoRing, ListDatesAreTheLocalDatesInEveryZone)
{
    const QByteArray before = qgetenv("TZ");
    QList<qint64> times;
    for (qint64 t = 1362000000; t < 1362000000 + 365 * 86400LL; t += 3571)
        times << t;
    times << 2 << 86399 << 2147483647 << 1000000000 << 1362003600;
    QVariantList list;
    for (qint64 t : times)
        list << QVariantMap{{QStringLiteral("addtime"), t}, {QStringLiteral("saveTime"), t + 43200}};
    for (const char* zone : {"Europe/Berlin", "Australia/Lord_Howe", "America/Sao_Paulo", "Asia/Shanghai", "UTC"}) {
        SCOPED_TRACE(zone);
        qputenv("TZ", zone);
        tzset();
        const auto tracks = TrackInfo::getListRingJson(list, TrackInfo::Source::Store);
        ASSERT_EQ(tracks.size(), times.size());
        int wrong = 0;
        for (qsizetype i = 0; i < times.size(); ++i) {
            wrong += tracks[i]->trkReleaseTime != localDate(tracks[i]->addtime);
            wrong += tracks[i]->trkSaveTime != localDate(tracks[i]->saveTime);
        }
        EXPECT_EQ(wrong, 0);
    }
    if (before.isEmpty())
        qunsetenv("TZ");
    else
        qputenv("TZ", before);
    tzset();
}

TEST(TrackInfoRing, ListReaderSkipsBadElementsAndSaysSo)
{
    QString error;
    const auto tracks = TrackInfo::getListRingJson(
        QVariantList{QVariantMap{{"objid", 1}}, QStringLiteral("junk"), QVariantMap{{"objid", 2}}},
        TrackInfo::Source::Server, &error);
    ASSERT_EQ(tracks.size(), 2);
    EXPECT_EQ(tracks[0]->trkID, 1);
    EXPECT_EQ(tracks[1]->trkID, 2);
    EXPECT_FALSE(error.isEmpty());

    QString none;
    EXPECT_TRUE(TrackInfo::getListRingJson(QVariant(), TrackInfo::Source::Server, &none).isEmpty());
    EXPECT_TRUE(none.isEmpty());
    EXPECT_TRUE(TrackInfo::getListRingJson(QVariantMap{{"a", 1}}, TrackInfo::Source::Server, &none).isEmpty());
    EXPECT_FALSE(none.isEmpty());
}

TEST(TrackInfoWork, ReadsAndWritesTheTenKeys)
{
    TrackInfo work;
    work.initWorkJson(json(R"({"workid":"900","playid":12,"name":"作品","phone":"13800000000","setnum":"4",
                              "actid":3,"actname":"活动","status":2,"actstatus":1,"updatetime":5e9})"));
    EXPECT_EQ(work.cid, 900);
    EXPECT_EQ(work.trkID, 12);
    EXPECT_EQ(work.note, QStringLiteral("13800000000"));
    EXPECT_EQ(work.trkHot, 4);
    EXPECT_EQ(work.partid, 3);
    EXPECT_EQ(work.artName, QStringLiteral("活动"));
    EXPECT_EQ(work.state, 2);
    EXPECT_EQ(work.activityState, 1);
    EXPECT_EQ(work.addtime, 5000000000LL); // no 32-bit limit here
    EXPECT_TRUE(work.trkReleaseTime.isNull());
    EXPECT_EQ(work.activityType, 1);

    const QVariantMap back = work.toWorkJson();
    EXPECT_EQ(back.size(), 10);
    EXPECT_EQ(back.value("updatetime").toLongLong(), 5000000000LL);
    EXPECT_EQ(back.value("phone").toString(), QStringLiteral("13800000000"));

    TrackInfo bare;
    EXPECT_EQ(bare.toWorkJson().size(), 7); // texts only when present
}

TEST(TrackFileUrlTest, ValidityWindowStartsAtEachRead)
{
    const double t = 1700000000.0;
    TrackFileUrl address;
    address.initJson(json(R"({"url":"http://h/a.mp3","endtime":600,"type":1,"ruletime":1})"), t);
    EXPECT_EQ(address.ruletime, 1700000600);
    EXPECT_FALSE(address.isUrlExpire(t + 600));
    EXPECT_TRUE(address.isUrlExpire(t + 600.001));

    TrackFileUrl again;
    again.initJson(address.toJson(), t + 86400);
    EXPECT_FALSE(again.isUrlExpire(t + 86400 + 600));

    TrackFileUrl unlimited;
    unlimited.initJson(json(R"({"endtime":0})"), t);
    EXPECT_EQ(unlimited.ruletime, 0);
    EXPECT_FALSE(unlimited.isUrlExpire(t + 1e9));

    TrackFileUrl negative;
    negative.initJson(json(R"({"endtime":-1})"), t);
    EXPECT_TRUE(negative.isUrlExpire(t));

    TrackFileUrl stats;
    stats.initJson(json(R"({"type":3,"downloadBety":-1})"), t);
    const QVariantMap written = stats.toJson();
    EXPECT_EQ(written.value("type").toInt(), 3);
    EXPECT_EQ(written.value("downloadBety").toInt(), -1);
    EXPECT_EQ(written.size(), 5);
}
