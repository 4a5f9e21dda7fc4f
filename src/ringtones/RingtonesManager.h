#pragma once

#include "ringtones/RingtoneRecord.h"

#include <QString>
#include <QVariantMap>

// Puts tones onto the phone itself: copies a ".m4r" into the ringtone folder,
// registers it in the ringtone index under a GUID, makes it the default call
// or SMS tone in the system preferences, reads the current tones back and
// removes installed tones. Class operations only, main thread only.
class RingtonesManager
{
public:
    RingtonesManager() = delete;

    // Result codes of the install and set-default operations.
    enum Result {
        kIndexedSourceMissingOrCopyFailed = 0,
        kSourceMissingOrNoPreferences = 1,
        kCopyFailed = 3,
        kWriteFailed = 4,
        kNothingPending = 5,
        kSuccess = 6,
    };

    static inline const QString kFilePrefix = QStringLiteral("chimLorup_");
    static inline const QString kRingtonesKey = QStringLiteral("Ringtones");
    static inline const QString kGUIDKey = QStringLiteral("GUID");
    static inline const QString kNameKey = QStringLiteral("Name");
    static inline const QString kRingtonePrefKey = QStringLiteral("ringtone");
    static inline const QString kSmsPrefKey = QStringLiteral("sms-sound-identifier");
    static inline const QString kITunesPrefix = QStringLiteral("itunes:");
    static inline const QString kSystemPrefix = QStringLiteral("system:");
    static inline const QString kTextTonePrefix = QStringLiteral("texttone:");
    static inline const QString kDefaultValue = QStringLiteral("<default>");
    static inline const QString kSmsDefaultValue = QStringLiteral("texttone:Tri-tone");
    // The ringtone folder as the phone names it (the records' folder).
    static inline const QString kRingtoneFolder = QStringLiteral("/User/Media/iTunes_Control/Ringtones");

    // "chimLorup_<trkID>.m4r", or "chimLorup_<trkID>-<recordID>.m4r" for a
    // non-empty record identifier (separators and control characters in it
    // made "_").
    static QString newRingFileName_recordID(qint32 trkID, const QString& recordID);
    static QString newGUID();
    static bool isRingtone(const QString& fileName);

    static int setAsRingtone_trkID_recordID_displayName(const QString& sourcePath, qint32 trkID,
                                                        const QString& recordID, const QString& displayName);
    static int setAsDefaultRingtone(const QString& fileName);
    static int setDefaultRingtone();
    static int setDefaultRingtoneOnMsg();
    static QString getDefaultGUID();

    static RingtoneRecordPtr getRingtoneWithGUID(const QString& guid);
    static RingtoneRecordPtr defaultRingtone();
    static RingtoneRecordPtr defaultRingtoneOnMsg();
    static QString getDefaultRingtoneName();
    static QString getDefaultRingtoneMsgName();

    // Removes the installed tone: every preference key naming it goes back to
    // the system's own tone, its per-contact rows and index entry go, and its
    // file is deleted. category: 1 call ringtone, 2 SMS tone, other neither.
    static void removeRingtoneOnTrkID_recordID_sc(qint32 trkID, const QString& recordID, int category);

    // Forgets the pending GUID (a fresh process, for tests).
    static void resetForTesting();

private:
    enum class Read { Missing, Corrupt, Ok };
    struct PlistFile
    {
        Read state = Read::Missing;
        QVariantMap root;
        bool binary = false;
    };

    static PlistFile readPlist(const QString& path);
    static bool writePlist(const QString& path, const PlistFile& file);
    static bool copyInto(const QString& sourcePath, const QString& targetPath);
    static int setDefaultForKey(const QString& key);
    static RingtoneRecordPtr currentRecord(const QString& key, bool sms);
    static QString currentIndexName(const QString& key);
};
