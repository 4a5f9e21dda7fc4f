/*
 * Turns the dictionaries of tone lists, local stores and activity works into TrackInfo records and
 * back, and ranks tones by their diystate. A ring-form read indexes the dictionary once through
 * RingValues, then fills the fields in a fixed sequence, since some fall back on or copy from
 * fields filled before them. The ring list readers first put a ListDates on the stack; dateText
 * finds it through a thread-local pointer, so the records of one read share its look-ups. The
 * caller text feeds a cached dictionary, on which the default and contact tests, and through them
 * the ranking, rest.
 */
#include "core/TrackInfo.h"

#include "core/RecordValue.h"
#include "platform/PropertyList.h"

#include <QDateTime>
#include <QTimeZone>

#include <algorithm>
#include <array>
#include <limits>

namespace {

const QString kDateFormat = QStringLiteral("yyyy-MM-dd");

// Local dates as QDateTime gives them. Asking the C library for local time
// checks the zone file on every call (tens of microseconds), which made a
// long list slow to read: while a list is read, its records share one
// look-up of the zone's offset for each span between the zone's transitions,
// and one text for each day. A single record asks the library, so a change
// of the zone shows from the next list on.
class ListDates
{
public:
    // Instances nest like a stack: each remembers the one that was current and its destructor puts
    // that back. They must therefore end in the reverse order of their creation, on the thread
    // that made them, which a local variable guarantees. Copying is disabled because a copy's
    // destructor would restore the pointer a second time.
    ListDates() : m_outer(s_current) { s_current = this; }
    ~ListDates() { s_current = m_outer; }
    ListDates(const ListDates&) = delete;
    ListDates& operator=(const ListDates&) = delete;

    static QString text(qint64 secs)
    {
        return s_current ? s_current->lookUp(secs) : QDateTime::fromSecsSinceEpoch(secs).toString(kDateFormat);
    }

private:
    QString lookUp(qint64 secs)
    {
        // The cached span is half-open, from m_from up to but not including m_to. The starting
        // values 1 and 0 describe an empty span: any number is below 1 or at least 0, so the first
        // call goes to the zone.
        if (secs < m_from || secs >= m_to) {
            const QTimeZone zone = QTimeZone::systemTimeZone();
            const QDateTime at = QDateTime::fromSecsSinceEpoch(secs, Qt::UTC);
            // previousTransition looks strictly before its argument. The added second makes a
            // transition that falls exactly on secs the start of the span, in line with the offset
            // that holds from that moment on.
            const QTimeZone::OffsetData previous = zone.previousTransition(at.addSecs(1));
            const QTimeZone::OffsetData next = zone.nextTransition(at);
            m_offset = zone.offsetFromUtc(at);
            // A side without a transition is left open by the smallest or largest 64-bit number,
            // so a zone with a constant offset is looked up once per list.
            m_from = previous.atUtc.isValid() ? previous.atUtc.toSecsSinceEpoch() : std::numeric_limits<qint64>::min();
            m_to = next.atUtc.isValid() ? next.atUtc.toSecsSinceEpoch() : std::numeric_limits<qint64>::max();
            // Forces the text to be built on the next step. Without it, m_day's starting value 0
            // would match a date on 1970-01-01 and return the still unset m_text.
            m_day = std::numeric_limits<qint64>::min();
        }
        constexpr qint64 kDay = 86400;
        constexpr qint64 kJulianDayOfEpoch = 2440588;
        const qint64 local = secs + m_offset;
        // Rounds down for times before 1970 too, where plain division rounds towards zero. A local
        // value of -1 gives (-1 - 86399) / 86400 = -1, the day before the epoch, instead of 0.
        const qint64 day = local >= 0 ? local / kDay : (local - (kDay - 1)) / kDay;
        if (day != m_day) {
            m_day = day;
            // Day 1 becomes Julian day 2440589, which prints as 1970-01-02. Records that fall on
            // the same day as the one before reuse the text and skip the formatting.
            m_text = QDate::fromJulianDay(kJulianDayOfEpoch + day).toString(kDateFormat);
        }
        return m_text;
    }

    // One pointer per thread, so lists read on different threads neither share nor disturb each
    // other's cached span and need no lock.
    static thread_local ListDates* s_current;
    ListDates* m_outer;
    qint64 m_from = 1; // no span until the first look-up
    qint64 m_to = 0;
    int m_offset = 0;
    qint64 m_day = 0;
    QString m_text;
};

thread_local ListDates* ListDates::s_current = nullptr;

QString dateText(qint64 secs)
{
    return ListDates::text(secs);
}

// Tests for null rather than for empty, so an empty text is still written and the two states stay
// apart when the dictionary is read back.
void putText(QVariantMap& dict, const QString& key, const QString& value)
{
    if (!value.isNull())
        dict.insert(key, value);
}

// Replaces an absent counter or size by "0". An empty text is not null and passes through
// unchanged.
QString counterText(const QString& text)
{
    return text.isNull() ? QStringLiteral("0") : text;
}

// An absent counter steps to "1", and so does a text that yields no number, since it counts as 0.
// The sum is made in 64 bits, so stepping 2147483647 gives 2147483648 instead of overflowing.
QString steppedCounter(const QString& text)
{
    if (text.isNull())
        return QStringLiteral("1");
    return QString::number(qint64(RecordValue::toInt32(text).value_or(0)) + 1);
}

// The keys the ring form reads.
enum class RingKey {
    objid,
    ringid,
    name,
    artname,
    singer,
    partid,
    activityType,
    activityState,
    picpath,
    type,
    isnew,
    purview,
    ispay,
    synopsis,
    introduction,
    trkSpid,
    trkRecordID,
    ringdownnum,
    ringtestnum,
    ringm4rsize,
    ringmp3size,
    targetFilePath,
    targetMp3FilePath,
    m4rplaytime,
    mp3playtime,
    isActivity,
    ringsource,
    sptype,
    downloadStatus,
    downloadProgress,
    state,
    goodid,
    puid,
    ringType,
    trkSysFilePath,
    ispublic,
    wavplaytime,
    caller,
    isdiy,
    hot,
    diystate,
    url,
    crbtprice,
    sourceid,
    sourcetype,
    addtime,
    saveTime,
    arrayTrackFileUrl,
    // Must stay last: it sizes the array that the other values index. A new key also needs its
    // line in sortedKeys, otherwise its slot is never filled and reads as absent. The order of the
    // enumerators themselves does not matter.
    Count
};

// The values of one record under every key the ring form reads, found in one
// walk over the record beside the sorted keys: a store holds thousands of
// records, and a tree lookup per key cost more than the reading itself.
class RingValues
{
public:
    // Stores pointers to the dictionary's own values, not copies. The dictionary must outlive this
    // object and stay unmodified while it is in use.
    explicit RingValues(const QVariantMap& dict)
    {
        const auto& keys = sortedKeys();
        auto key = keys.cbegin();
        for (auto it = dict.cbegin(); it != dict.cend() && key != keys.cend();) {
            // Both sides are in ascending order, so the smaller key can have no partner further on
            // and its side advances. With "abc" and "name" in the record, "abc" sorts before the
            // first ring key "activityState" and is passed over; the ring keys then advance until
            // they reach "name". The walk ends when either side runs out.
            const int order = it.key().compare(key->first);
            if (order < 0) {
                ++it;
            } else if (order > 0) {
                ++key;
            } else {
                m_values[size_t(key->second)] = &it.value();
                ++it;
                ++key;
            }
        }
    }

    // An invalid value for an absent key.
    const QVariant& operator[](RingKey key) const
    {
        // Static because the operator returns a reference, which has to stay valid after the call.
        static const QVariant absent;
        const QVariant* value = m_values[size_t(key)];
        return value ? *value : absent;
    }

private:
    // In the order of the map's keys.
    static const QList<std::pair<QString, RingKey>>& sortedKeys()
    {
        static const QList<std::pair<QString, RingKey>> keys = [] {
            QList<std::pair<QString, RingKey>> all{
                {QStringLiteral("objid"), RingKey::objid},
                {QStringLiteral("ringid"), RingKey::ringid},
                {QStringLiteral("name"), RingKey::name},
                {QStringLiteral("artname"), RingKey::artname},
                {QStringLiteral("singer"), RingKey::singer},
                {QStringLiteral("partid"), RingKey::partid},
                {QStringLiteral("activityType"), RingKey::activityType},
                {QStringLiteral("activityState"), RingKey::activityState},
                {QStringLiteral("picpath"), RingKey::picpath},
                {QStringLiteral("type"), RingKey::type},
                {QStringLiteral("isnew"), RingKey::isnew},
                {QStringLiteral("purview"), RingKey::purview},
                {QStringLiteral("ispay"), RingKey::ispay},
                {QStringLiteral("synopsis"), RingKey::synopsis},
                {QStringLiteral("introduction"), RingKey::introduction},
                {QStringLiteral("trkSpid"), RingKey::trkSpid},
                {QStringLiteral("trkRecordID"), RingKey::trkRecordID},
                {QStringLiteral("ringdownnum"), RingKey::ringdownnum},
                {QStringLiteral("ringtestnum"), RingKey::ringtestnum},
                {QStringLiteral("ringm4rsize"), RingKey::ringm4rsize},
                {QStringLiteral("ringmp3size"), RingKey::ringmp3size},
                {QStringLiteral("targetFilePath"), RingKey::targetFilePath},
                {QStringLiteral("targetMp3FilePath"), RingKey::targetMp3FilePath},
                {QStringLiteral("m4rplaytime"), RingKey::m4rplaytime},
                {QStringLiteral("mp3playtime"), RingKey::mp3playtime},
                {QStringLiteral("isActivity"), RingKey::isActivity},
                {QStringLiteral("ringsource"), RingKey::ringsource},
                {QStringLiteral("sptype"), RingKey::sptype},
                {QStringLiteral("downloadStatus"), RingKey::downloadStatus},
                {QStringLiteral("downloadProgress"), RingKey::downloadProgress},
                {QStringLiteral("state"), RingKey::state},
                {QStringLiteral("goodid"), RingKey::goodid},
                {QStringLiteral("puid"), RingKey::puid},
                {QStringLiteral("ringType"), RingKey::ringType},
                {QStringLiteral("trkSysFilePath"), RingKey::trkSysFilePath},
                {QStringLiteral("ispublic"), RingKey::ispublic},
                {QStringLiteral("wavplaytime"), RingKey::wavplaytime},
                {QStringLiteral("caller"), RingKey::caller},
                {QStringLiteral("isdiy"), RingKey::isdiy},
                {QStringLiteral("hot"), RingKey::hot},
                {QStringLiteral("diystate"), RingKey::diystate},
                {QStringLiteral("url"), RingKey::url},
                {QStringLiteral("crbtprice"), RingKey::crbtprice},
                {QStringLiteral("sourceid"), RingKey::sourceid},
                {QStringLiteral("sourcetype"), RingKey::sourcetype},
                {QStringLiteral("addtime"), RingKey::addtime},
                {QStringLiteral("saveTime"), RingKey::saveTime},
                {QStringLiteral("arrayTrackFileUrl"), RingKey::arrayTrackFileUrl},
            };
            // The walk in the constructor relies on this order being the one QVariantMap keeps:
            // QString's case-sensitive comparison, with capitals before small letters. Sorting
            // here lets the table above be written in any order. It runs once, on first use.
            std::sort(all.begin(), all.end());
            return all;
        }();
        return keys;
    }

    std::array<const QVariant*, size_t(RingKey::Count)> m_values{};
};

// A value that is present but null counts as absent here.
bool has(const QVariant& value)
{
    return value.isValid() && !value.isNull();
}

} // namespace

// Fills this record from a ring-form dictionary, in place. The order of the steps matters: the
// fallbacks test what the first key left in the field, cid copies the finished trkID, and the
// caller cache is dropped once caller has been read. Several tests look at the field and not at
// the dictionary, so on a record that already holds values the earlier content takes part in the
// decision.
TrackInfo& TrackInfo::initRingJson(const QVariantMap& dict, Source source)
{
    using V = RecordValue;
    const bool fromStore = source == Source::Store;
    const RingValues v(dict);

    V::readInt64(v[RingKey::objid], trkID);
    // "ringid" is consulted only while the identifier is still 0, so a nonzero "objid" wins when
    // both are present.
    if (trkID == 0)
        V::readInt64(v[RingKey::ringid], trkID);

    V::readText(v[RingKey::name], trkName);
    V::readText(v[RingKey::artname], artName);
    // The test is for null: an artist name that is empty but present does not fall back to
    // "singer". The synopsis follows the same rule with "introduction".
    if (artName.isNull())
        V::readText(v[RingKey::singer], artName);

    V::readInt64(v[RingKey::partid], partid);
    V::readInt32(v[RingKey::activityType], activityType);
    V::readInt32(v[RingKey::activityState], activityState);
    V::readText(v[RingKey::picpath], trkPicAddress);
    V::readInt32(v[RingKey::type], type);
    V::readInt32(v[RingKey::isnew], isnew);
    V::readInt32(v[RingKey::purview], purview);
    V::readInt32(v[RingKey::ispay], ispay);

    V::readText(v[RingKey::synopsis], synopsis);
    if (synopsis.isNull())
        V::readText(v[RingKey::introduction], synopsis);

    // A trkSpid the record already holds is kept, unlike the neighbouring fields, which are read
    // unconditionally.
    if (trkSpid.isEmpty())
        V::readText(v[RingKey::trkSpid], trkSpid);
    V::readText(v[RingKey::trkRecordID], trkRecordID);

    V::readText(v[RingKey::ringdownnum], ringdownnum);
    V::readText(v[RingKey::ringtestnum], ringtestnum);
    V::readText(v[RingKey::ringm4rsize], ringm4rsize);
    V::readText(v[RingKey::ringmp3size], ringmp3size);
    // From here on the four counters are never null, so code that shows or steps them finds a "0"
    // where the server sent nothing.
    ringdownnum = counterText(ringdownnum);
    ringtestnum = counterText(ringtestnum);
    ringm4rsize = counterText(ringm4rsize);
    ringmp3size = counterText(ringmp3size);

    // For a server reply these keys are not even looked at, so paths the record already holds
    // survive the read.
    if (fromStore) {
        V::readText(v[RingKey::targetFilePath], targetFilePath);
        V::readText(v[RingKey::targetMp3FilePath], targetMp3FilePath);
    }
    V::readText(v[RingKey::m4rplaytime], m4rplaytime);
    V::readText(v[RingKey::mp3playtime], mp3playtime);
    V::readBool(v[RingKey::isActivity], isActivity);

    if (const auto secs = V::toSeconds32(v[RingKey::addtime])) {
        addtime = *secs;
        // The values 0 and 1 get no date text and leave trkReleaseTime as it was. An addtime of
        // 86400 becomes "1970-01-02" where the local zone is UTC. The save time below is handled
        // alike.
        if (addtime >= 2)
            trkReleaseTime = dateText(addtime);
    }
    if (const auto secs = V::toSeconds32(v[RingKey::saveTime])) {
        saveTime = *secs;
        if (saveTime >= 2)
            trkSaveTime = dateText(saveTime);
    }

    V::readText(v[RingKey::ringsource], ringsource);
    V::readInt32(v[RingKey::sptype], sptype);

    V::readInt32(v[RingKey::downloadStatus], downloadStatus);
    V::readReal(v[RingKey::downloadProgress], downloadProgress);
    V::readInt32(v[RingKey::state], state);
    V::readInt32(v[RingKey::goodid], goodsID);
    V::readInt32(v[RingKey::puid], puid);
    V::readInt32(v[RingKey::ringType], ringType);
    if (fromStore)
        V::readText(v[RingKey::trkSysFilePath], trkSysFilePath);

    // In the ring form both identifiers are the same, so this has to follow the "objid" and
    // "ringid" reads. The work form fills them from two separate keys.
    cid = trkID;

    V::readInt32(v[RingKey::ispublic], ispublic);
    V::readText(v[RingKey::wavplaytime], wavplaytime);
    V::readText(v[RingKey::caller], caller);
    // The cached dictionary was built from the previous caller text. If it were kept, the default
    // and contact tests would go on answering for the old callers.
    m_callerDictionary.reset();

    V::readInt32(v[RingKey::isdiy], isdiy);
    V::readInt32(v[RingKey::hot], hot);
    V::readInt32(v[RingKey::diystate], diystate);
    V::readText(v[RingKey::url], url);
    V::readInt32(v[RingKey::crbtprice], crbtprice);

    // Both fields are given a start value before they are read, so a record that is read again
    // carries over neither its former sourceid nor its former sourcetype.
    sourceid = QStringLiteral("");
    V::readText(v[RingKey::sourceid], sourceid);
    sourcetype = 2;
    V::readInt32(v[RingKey::sourcetype], sourcetype);

    // After a ring-form read canCRBTListen therefore answers true, until other code sets this
    // flag. Code that needs the flag must set it after the read.
    isPersonalCRBT = false;

    // Without the key, the addresses already held are kept. With it the whole list is replaced,
    // and a value that is not a list leaves it empty, because getListByJson then returns no
    // entries.
    if (has(v[RingKey::arrayTrackFileUrl]))
        arrayTrackFileUrl = TrackFileUrl::getListByJson(v[RingKey::arrayTrackFileUrl]);
    return *this;
}

namespace {

// Captures source by value, so the returned callable stays valid after this function has ended.
auto ringReader(TrackInfo::Source source)
{
    return [source](TrackInfo& track, const QVariantMap& dict) { track.initRingJson(dict, source); };
}

} // namespace

QList<TrackInfoPtr> TrackInfo::getListRingJson(const QVariant& list, Source source, QString* error)
{
    // Has to be a named local: it lives until the return expression has been evaluated, and so
    // covers the reading of the whole list.
    const ListDates dates;
    return RecordValue::readList<TrackInfo>(list, error, ringReader(source));
}

QVariant TrackInfo::readRingStoreFile(const QString& path)
{
    const ListDates dates;
    // Each element is handed over as the file is read and turned into a record at once.
    // Source::Store makes the reader accept the local file paths.
    return plat::PropertyList::readFile(path, QStringLiteral("list"), [](QVariant&& element) {
        return RecordValue::readElement<TrackInfo>(std::move(element), ringReader(Source::Store));
    });
}

// Numbers are written even when they are 0, while texts go through putText. The two date texts are
// left out because the next read derives them again from "addtime" and "saveTime".
QVariantMap TrackInfo::toRingJson() const
{
    QVariantMap dict{
        {QStringLiteral("objid"), QVariant::fromValue<qint64>(trkID)},
        {QStringLiteral("addtime"), QVariant::fromValue<qint64>(addtime)},
        {QStringLiteral("saveTime"), QVariant::fromValue<qint64>(saveTime)},
        {QStringLiteral("type"), type},
        {QStringLiteral("ispay"), ispay},
        {QStringLiteral("isnew"), isnew},
        {QStringLiteral("sptype"), sptype},
        {QStringLiteral("purview"), purview},
        {QStringLiteral("downloadStatus"), downloadStatus},
        {QStringLiteral("state"), state},
        {QStringLiteral("goodid"), goodsID},
        {QStringLiteral("puid"), puid},
        {QStringLiteral("ringType"), ringType},
        {QStringLiteral("isdiy"), isdiy},
        {QStringLiteral("diystate"), diystate},
        {QStringLiteral("crbtprice"), crbtprice},
        {QStringLiteral("sourcetype"), sourcetype},
        {QStringLiteral("hot"), hot},
        {QStringLiteral("activityType"), activityType},
        {QStringLiteral("activityState"), activityState},
        {QStringLiteral("isActivity"), isActivity},
        {QStringLiteral("downloadProgress"), double(downloadProgress)},
    };
    putText(dict, QStringLiteral("name"), trkName);
    putText(dict, QStringLiteral("artname"), artName);
    putText(dict, QStringLiteral("picpath"), trkPicAddress);
    putText(dict, QStringLiteral("synopsis"), synopsis);
    putText(dict, QStringLiteral("trkSpid"), trkSpid);
    putText(dict, QStringLiteral("trkRecordID"), trkRecordID);
    putText(dict, QStringLiteral("targetFilePath"), targetFilePath);
    putText(dict, QStringLiteral("targetMp3FilePath"), targetMp3FilePath);
    putText(dict, QStringLiteral("ringdownnum"), ringdownnum);
    putText(dict, QStringLiteral("ringtestnum"), ringtestnum);
    putText(dict, QStringLiteral("ringm4rsize"), ringm4rsize);
    putText(dict, QStringLiteral("mp3playtime"), mp3playtime);
    putText(dict, QStringLiteral("m4rplaytime"), m4rplaytime);
    putText(dict, QStringLiteral("ringsource"), ringsource);
    putText(dict, QStringLiteral("trkSysFilePath"), trkSysFilePath);
    putText(dict, QStringLiteral("wavplaytime"), wavplaytime);
    putText(dict, QStringLiteral("caller"), caller);
    putText(dict, QStringLiteral("url"), url);
    putText(dict, QStringLiteral("sourceid"), sourceid);
    // No addresses means no key, which the next read takes as "leave the list alone". Null
    // pointers in the list are skipped; if it holds nothing else, the key is written with an empty
    // list.
    if (!arrayTrackFileUrl.isEmpty()) {
        QVariantList addresses;
        for (const TrackFileUrlPtr& address : arrayTrackFileUrl) {
            if (address)
                addresses.append(address->toJson());
        }
        dict.insert(QStringLiteral("arrayTrackFileUrl"), addresses);
    }
    return dict;
}

// The work form borrows fields that have other sources in the ring form: the phone goes to note,
// "setnum" to trkHot, the activity's identifier to partid and its name to artName. A record read
// this way should be written with toWorkJson, since toRingJson would put these values under ring
// keys or drop them.
TrackInfo& TrackInfo::initWorkJson(const QVariantMap& dict)
{
    using V = RecordValue;
    V::readInt64(dict, QStringLiteral("workid"), cid);
    V::readInt64(dict, QStringLiteral("playid"), trkID);
    V::readText(dict, QStringLiteral("name"), trkName);
    V::readText(dict, QStringLiteral("phone"), note);
    V::readInt32(dict, QStringLiteral("setnum"), trkHot);
    V::readInt64(dict, QStringLiteral("actid"), partid);
    V::readText(dict, QStringLiteral("actname"), artName);
    V::readInt32(dict, QStringLiteral("status"), state);
    V::readInt32(dict, QStringLiteral("actstatus"), activityState);
    // A real truncated to 64 bits: no 32-bit limit and no date text here.
    V::readInt64(dict, QStringLiteral("updatetime"), addtime);
    // Fixed for each work and not taken from the dictionary, so toWorkJson has no key for it.
    activityType = 1;
    return *this;
}

QList<TrackInfoPtr> TrackInfo::getListWorkJson(const QVariant& list, QString* error)
{
    // No ListDates is needed here, because the work form makes no date texts.
    return RecordValue::readList<TrackInfo>(list, error, [](TrackInfo& track, const QVariantMap& dict) { track.initWorkJson(dict); });
}

QVariantMap TrackInfo::toWorkJson() const
{
    QVariantMap dict{
        {QStringLiteral("workid"), QVariant::fromValue<qint64>(cid)},
        {QStringLiteral("playid"), QVariant::fromValue<qint64>(trkID)},
        {QStringLiteral("setnum"), trkHot},
        {QStringLiteral("actid"), QVariant::fromValue<qint64>(partid)},
        {QStringLiteral("status"), state},
        {QStringLiteral("updatetime"), QVariant::fromValue<qint64>(addtime)},
        {QStringLiteral("actstatus"), activityState},
    };
    putText(dict, QStringLiteral("name"), trkName);
    putText(dict, QStringLiteral("phone"), note);
    putText(dict, QStringLiteral("actname"), artName);
    return dict;
}

QString TrackInfo::description() const
{
    auto orNull = [](const QString& text) { return text.isNull() ? QStringLiteral("(null)") : text; };
    return QStringLiteral("<TrackInfo: 0x%1> trkID:%2 trkName:%3 isMenu:%4 recordID:%5 sourceID:%6")
        .arg(quintptr(this), 0, 16)
        .arg(trkID)
        .arg(orNull(trkName))
        .arg(int(isMenu))
        .arg(orNull(trkRecordID), orNull(sourceid));
}

QVariantMap TrackInfo::callerDictionary()
{
    if (m_callerDictionary)
        return *m_callerDictionary;
    // This empty result is not cached, so a caller text assigned later is still picked up. Once a
    // dictionary has been cached, assigning caller directly has no effect here.
    if (caller.isEmpty())
        return {};
    QVariantMap numbers;
    // Repeated numbers collapse into one key: "0,7,7" gives the two keys "0" and "7". Empty parts
    // are kept, so "7," gives "7" and an empty key, and a size of 2.
    for (const QString& number : caller.split(u','))
        numbers.insert(number, number);
    m_callerDictionary = numbers;
    return numbers;
}

// True when the number "0" is among the callers of a ringType 3 record, whether or not other
// numbers stand beside it.
bool TrackInfo::isDefaultColorRing()
{
    if (ringType != 3)
        return false;
    const QVariantMap callers = callerDictionary();
    return !callers.isEmpty() && callers.contains(QStringLiteral("0"));
}

// True when at least one caller other than "0" is named. Caller "7" passes and "0" does not; "0,7"
// passes here and in isDefaultColorRing, so the two tests do not exclude each other.
bool TrackInfo::isContactColorRing()
{
    if (ringType != 3)
        return false;
    const QVariantMap callers = callerDictionary();
    return !callers.isEmpty() && (!callers.contains(QStringLiteral("0")) || callers.size() > 1);
}

// The restriction applies to personal tones alone: they need a sourceid that is neither empty nor
// "0".
bool TrackInfo::canCRBTListen() const
{
    if (!isPersonalCRBT)
        return true;
    return !sourceid.isEmpty() && sourceid != QStringLiteral("0");
}

// Smaller values list first. Within diystate 2 and ringType 3, caller "0" gives 0, "0,7" gives 1
// and "7" gives 2. Not const, because the caller tests may fill the cache.
int TrackInfo::orderValueByDIYState()
{
    switch (diystate) {
    case 2: {
        const bool isDefault = isDefaultColorRing();
        const bool isContact = isContactColorRing();
        if (isDefault && !isContact)
            return 0;
        if (isDefault)
            return 1;
        if (isContact)
            return 2;
        // Reached when ringType is not 3 or no callers are named.
        return 3;
    }
    case 4:
        return 4;
    case 0:
        return 5;
    case 1:
    case 3:
    case 31:
        return 6;
    default:
        // A state not listed above sorts behind the known ones.
        return 999;
    }
}

// Takes other as non-const because ranking it may fill its caller cache as well.
int TrackInfo::compareByDIYState(TrackInfo& other)
{
    const int mine = orderValueByDIYState();
    const int theirs = other.orderValueByDIYState();
    if (mine != theirs)
        return mine < theirs ? -1 : 1;
    // Newest identifier first.
    if (trkID == other.trkID)
        return 0;
    // With equal rank, trkID 12 against 9 returns -1 and lists first. Comparing instead of
    // subtracting keeps a large 64-bit difference from being cut down to int.
    return trkID < other.trkID ? 1 : -1;
}

// Changes the text in this record alone; it reaches a store when the record is next written with
// toRingJson.
void TrackInfo::increaseDownNum()
{
    ringdownnum = steppedCounter(ringdownnum);
}

void TrackInfo::increaseRingTestNum()
{
    ringtestnum = steppedCounter(ringtestnum);
}
