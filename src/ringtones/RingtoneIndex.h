#pragma once

#include "ringtones/RingtoneRecord.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

// The phone's built-in ringtones and alert sounds by identifier, with Chinese
// display names. One shared catalogue; its records are shared too, so a flag
// set on one is seen by every later lookup.
class RingtoneIndex
{
public:
    static inline const QString kRingtonesFolder = QStringLiteral("/Library/Ringtones");
    static inline const QString kUISoundsFolder = QStringLiteral("/System/Library/Audio/UISounds");
    static inline const QString kSpringBoardFolder = QStringLiteral("/System/Library/CoreServices/SpringBoard.app");

    static RingtoneIndex* shared();

    // Exactly that identifier (case counts), or null.
    RingtoneRecordPtr recordWithIdentify(const QString& identify) const;
    // Every record, in the catalogue's order.
    QList<RingtoneRecordPtr> allRecords() const { return m_ordered; }
    // The phone paths of every built-in sound file, the system default's too
    // (what a fresh device root gets, plat::DemoDevice::prepare).
    QStringList builtInToneFiles() const;
    // The device's file of a built-in tone, made when it is missing: the
    // device's tones are made when first needed, as making them loads FFmpeg.
    // Other records are left alone.
    void prepareToneFile(const RingtoneRecord& record) const;

    // folder/name when that file exists, else the first match depth first in
    // the folder's sub-folders; empty when none (or the name leaves the folder).
    static QString findFile_inPath(const QString& fileName, const QString& folder);

private:
    RingtoneIndex();

    QHash<QString, RingtoneRecordPtr> ringtoneIndex;
    QList<RingtoneRecordPtr> m_ordered;
};
