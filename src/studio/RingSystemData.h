#pragma once

#include "core/ZetEvent.h"

#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <memory>

// The studio's process-wide state: two counters, the transit values its
// steps hand each other, the paths of the converted files and one flag kept
// in "System.dat". Used on the main thread.
class RingSystemData : public ZetEvent
{
public:
    static inline const QString kSystemFileName = QStringLiteral("System.dat");
    static inline const QString kRecordTipsFlagKey = QStringLiteral("RecordTipsFlag");
    static inline const QString RING_TRANSIT_DATA_ORIGIN_RING_URL = QStringLiteral("RING_TRANSIT_DATA_ORIGIN_RING_URL");
    static inline const QString RING_TRANSIT_DATA_RING_NAME = QStringLiteral("RING_TRANSIT_DATA_RING_NAME");
    static constexpr quint16 kNewRecordTipsFlag = 63;

    static RingSystemData* sharedSystemData();
    // What the first use makes: the state restored from "System.dat" in the
    // work folder, or a new one (the work folder is created when the file is missing).
    static std::unique_ptr<RingSystemData> restoreOrCreate();

    explicit RingSystemData(quint16 recordTipsFlag = kNewRecordTipsFlag);

    QVariantMap transitDatas() const { return m_transitDatas; }
    quint32 ringSerialNumber() const { return m_ringSerialNumber; }
    quint16 recordTipsFlag() const { return m_recordTipsFlag; }
    quint32 recordSerialNumber() const { return m_recordSerialNumber; }

    quint32 increaseRingSerialNumber();
    quint32 increaseRecordSerialNumber();

    static QString comperessedRingPath();
    static QString comperessedRingPathALaw();
    void deleteComperessedRing();

    // Stores the value and posts an event named after the key.
    void setTransitData_ForKey(const QVariant& value, const QString& key);
    QVariant transitDataForKey(const QString& key) const;

    QStringList zetGetEvents() override;
    ZetEventTable zetGetEventCallbacks() override;

private:
    QVariantMap m_transitDatas;
    quint32 m_ringSerialNumber = 0;
    quint16 m_recordTipsFlag = kNewRecordTipsFlag;
    quint32 m_recordSerialNumber = 0;
};
