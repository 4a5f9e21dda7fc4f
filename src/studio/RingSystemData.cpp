/*
 * Builds the shared state once, on first use, from the flag in an archive when that can be read
 * and from defaults otherwise. Counters and transit values live in memory only, so serial numbers
 * begin at 1 again in each process. A transit value is stored before its event is triggered, so a
 * listener that reads it back finds the new one.
 */
#include "studio/RingSystemData.h"

#include "platform/KeyedArchive.h"
#include "studio/RingSystemKit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

RingSystemData* RingSystemData::sharedSystemData()
{
    static const std::unique_ptr<RingSystemData> shared = restoreOrCreate();
    return shared.get();
}

std::unique_ptr<RingSystemData> RingSystemData::restoreOrCreate()
{
    const QString folder = RingSystemKit::domainPath();
    const QString file = RingSystemKit::cachePathWithDirectory_File(QString(), kSystemFileName);
    if (QFileInfo::exists(file)) {
        if (QFileInfo(file).size() > 0) {
            const QVariant root = plat::KeyedArchive::readFile(file);
            const QVariantMap state = root.toMap();
            bool ok = false;
            const uint flag = state.value(kRecordTipsFlagKey).toUInt(&ok);
            // Both tests are needed: toMap gives an empty map for another type, and a missing or
            // non-numeric flag leaves ok false. Either way the default flag is used.
            if (root.typeId() == QMetaType::QVariantMap && ok)
                return std::make_unique<RingSystemData>(quint16(flag));
        }
    } else {
        QDir().mkpath(folder);
    }
    return std::make_unique<RingSystemData>();
}

RingSystemData::RingSystemData(quint16 recordTipsFlag) : m_recordTipsFlag(recordTipsFlag)
{
    zetWatchEvent();
}

quint32 RingSystemData::increaseRingSerialNumber()
{
    return ++m_ringSerialNumber;
}

quint32 RingSystemData::increaseRecordSerialNumber()
{
    return ++m_recordSerialNumber;
}

QString RingSystemData::comperessedRingPath()
{
    return RingSystemKit::cachePathWithDirectory_File(QString(), QStringLiteral("ComperessedRing.m4r"));
}

QString RingSystemData::comperessedRingPathALaw()
{
    return RingSystemKit::cachePathWithDirectory_File(QString(), QStringLiteral("ComperessedRing.wav"));
}

void RingSystemData::deleteComperessedRing()
{
    // Either kind of conversion may have left its file, so both paths are tried.
    for (const QString& path : {comperessedRingPath(), comperessedRingPathALaw()}) {
        if (QFileInfo::exists(path))
            QFile::remove(path);
    }
}

void RingSystemData::setTransitData_ForKey(const QVariant& value, const QString& key)
{
    m_transitDatas.insert(key, value);
    zetTriggerEvent(key);
}

QVariant RingSystemData::transitDataForKey(const QString& key) const
{
    return m_transitDatas.value(key);
}

QStringList RingSystemData::zetGetEvents()
{
    return {};
}

ZetEventTable RingSystemData::zetGetEventCallbacks()
{
    static const ZetEventTable table;
    return table;
}
