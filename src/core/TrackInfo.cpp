#include "TrackInfo.h"

#include "RecordValue.h"

#include <QDateTime>

namespace {

QString dateText(qint64 secs)
{
    return QDateTime::fromSecsSinceEpoch(secs).toString(QStringLiteral("yyyy-MM-dd"));
}

void putText(QVariantMap& dict, const QString& key, const QString& value)
{
    if (!value.isNull())
        dict.insert(key, value);
}

QString counterText(const QString& text)
{
    return text.isNull() ? QStringLiteral("0") : text;
}

QString steppedCounter(const QString& text)
{
    if (text.isNull())
        return QStringLiteral("1");
    return QString::number(qint64(RecordValue::toInt32(text).value_or(0)) + 1);
}

} // namespace

TrackInfo& TrackInfo::initRingJson(const QVariantMap& dict, Source source)
{
    using V = RecordValue;
    const bool fromStore = source == Source::Store;

    V::readInt64(dict, QStringLiteral("objid"), trkID);
    if (trkID == 0)
        V::readInt64(dict, QStringLiteral("ringid"), trkID);

    V::readText(dict, QStringLiteral("name"), trkName);
    V::readText(dict, QStringLiteral("artname"), artName);
    if (artName.isNull())
        V::readText(dict, QStringLiteral("singer"), artName);

    V::readInt64(dict, QStringLiteral("partid"), partid);
    V::readInt32(dict, QStringLiteral("activityType"), activityType);
    V::readInt32(dict, QStringLiteral("activityState"), activityState);
    V::readText(dict, QStringLiteral("picpath"), trkPicAddress);
    V::readInt32(dict, QStringLiteral("type"), type);
    V::readInt32(dict, QStringLiteral("isnew"), isnew);
    V::readInt32(dict, QStringLiteral("purview"), purview);
    V::readInt32(dict, QStringLiteral("ispay"), ispay);

    V::readText(dict, QStringLiteral("synopsis"), synopsis);
    if (synopsis.isNull())
        V::readText(dict, QStringLiteral("introduction"), synopsis);

    if (trkSpid.isEmpty())
        V::readText(dict, QStringLiteral("trkSpid"), trkSpid);
    V::readText(dict, QStringLiteral("trkRecordID"), trkRecordID);

    V::readText(dict, QStringLiteral("ringdownnum"), ringdownnum);
    V::readText(dict, QStringLiteral("ringtestnum"), ringtestnum);
    V::readText(dict, QStringLiteral("ringm4rsize"), ringm4rsize);
    V::readText(dict, QStringLiteral("ringmp3size"), ringmp3size);
    ringdownnum = counterText(ringdownnum);
    ringtestnum = counterText(ringtestnum);
    ringm4rsize = counterText(ringm4rsize);
    ringmp3size = counterText(ringmp3size);

    if (fromStore) {
        V::readText(dict, QStringLiteral("targetFilePath"), targetFilePath);
        V::readText(dict, QStringLiteral("targetMp3FilePath"), targetMp3FilePath);
    }
    V::readText(dict, QStringLiteral("m4rplaytime"), m4rplaytime);
    V::readText(dict, QStringLiteral("mp3playtime"), mp3playtime);
    V::readBool(dict, QStringLiteral("isActivity"), isActivity);

    if (const auto secs = V::toSeconds32(dict.value(QStringLiteral("addtime")))) {
        addtime = *secs;
        if (addtime >= 2)
            trkReleaseTime = dateText(addtime);
    }
    if (const auto secs = V::toSeconds32(dict.value(QStringLiteral("saveTime")))) {
        saveTime = *secs;
        if (saveTime >= 2)
            trkSaveTime = dateText(saveTime);
    }

    V::readText(dict, QStringLiteral("ringsource"), ringsource);
    V::readInt32(dict, QStringLiteral("sptype"), sptype);

    V::readInt32(dict, QStringLiteral("downloadStatus"), downloadStatus);
    V::readReal(dict, QStringLiteral("downloadProgress"), downloadProgress);
    V::readInt32(dict, QStringLiteral("state"), state);
    V::readInt32(dict, QStringLiteral("goodid"), goodsID);
    V::readInt32(dict, QStringLiteral("puid"), puid);
    V::readInt32(dict, QStringLiteral("ringType"), ringType);
    if (fromStore)
        V::readText(dict, QStringLiteral("trkSysFilePath"), trkSysFilePath);

    cid = trkID;

    V::readInt32(dict, QStringLiteral("ispublic"), ispublic);
    V::readText(dict, QStringLiteral("wavplaytime"), wavplaytime);
    V::readText(dict, QStringLiteral("caller"), caller);
    m_callerDictionary.reset();

    V::readInt32(dict, QStringLiteral("isdiy"), isdiy);
    V::readInt32(dict, QStringLiteral("hot"), hot);
    V::readInt32(dict, QStringLiteral("diystate"), diystate);
    V::readText(dict, QStringLiteral("url"), url);
    V::readInt32(dict, QStringLiteral("crbtprice"), crbtprice);

    sourceid = QStringLiteral("");
    V::readText(dict, QStringLiteral("sourceid"), sourceid);
    sourcetype = 2;
    V::readInt32(dict, QStringLiteral("sourcetype"), sourcetype);

    isPersonalCRBT = false;

    if (V::has(dict, QStringLiteral("arrayTrackFileUrl")))
        arrayTrackFileUrl = TrackFileUrl::getListByJson(dict.value(QStringLiteral("arrayTrackFileUrl")));
    return *this;
}

QList<TrackInfoPtr> TrackInfo::getListRingJson(const QVariant& list, Source source, QString* error)
{
    return RecordValue::readList<TrackInfo>(list, error, [source](TrackInfo& track, const QVariantMap& dict) {
        track.initRingJson(dict, source);
    });
}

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
    activityType = 1;
    return *this;
}

QList<TrackInfoPtr> TrackInfo::getListWorkJson(const QVariant& list, QString* error)
{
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
    if (caller.isEmpty())
        return {};
    QVariantMap numbers;
    for (const QString& number : caller.split(u','))
        numbers.insert(number, number);
    m_callerDictionary = numbers;
    return numbers;
}

bool TrackInfo::isDefaultColorRing()
{
    if (ringType != 3)
        return false;
    const QVariantMap callers = callerDictionary();
    return !callers.isEmpty() && callers.contains(QStringLiteral("0"));
}

bool TrackInfo::isContactColorRing()
{
    if (ringType != 3)
        return false;
    const QVariantMap callers = callerDictionary();
    return !callers.isEmpty() && (!callers.contains(QStringLiteral("0")) || callers.size() > 1);
}

bool TrackInfo::canCRBTListen() const
{
    if (!isPersonalCRBT)
        return true;
    return !sourceid.isEmpty() && sourceid != QStringLiteral("0");
}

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
        return 999;
    }
}

int TrackInfo::compareByDIYState(TrackInfo& other)
{
    const int mine = orderValueByDIYState();
    const int theirs = other.orderValueByDIYState();
    if (mine != theirs)
        return mine < theirs ? -1 : 1;
    // Newest identifier first.
    if (trkID == other.trkID)
        return 0;
    return trkID < other.trkID ? 1 : -1;
}

void TrackInfo::increaseDownNum()
{
    ringdownnum = steppedCounter(ringdownnum);
}

void TrackInfo::increaseRingTestNum()
{
    ringtestnum = steppedCounter(ringtestnum);
}
