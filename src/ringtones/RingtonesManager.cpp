/*
 * Installs tones and makes them the default in two steps that share one variable. An install
 * copies the file into the ringtone folder, records it in the index plist and leaves its GUID
 * pending; a set-default call then uses up that GUID and writes "itunes:" plus the GUID under a
 * preference key. Reading runs the other way, from the preference value through the GUID to the
 * index entry. The plists are read from disk again for every operation, so no copy is kept between
 * calls. Removal finds the GUID first, because the preferences and the contact rows are matched by
 * it.
 */
#include "ringtones/RingtonesManager.h"

#include "ringtones/RingtoneIndex.h"
#include "ringtones/RingtoneSet.h"

#include "platform/AtomicFile.h"
#include "platform/Paths.h"
#include "platform/PropertyList.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <filesystem>
#include <system_error>

namespace {

// The GUID that an install or setAsDefaultRingtone() leaves for setDefaultForKey(). It is a plain
// variable without a lock, so the main-thread rule protects it.
QString pendingGUID;

// An empty result counts as a refusal: copyInto() fails on it and the removal skips its delete.
QString pathOf(const QString& fileName)
{
    return plat::Paths::safeChild(plat::Paths::ringtoneFolder(), fileName);
}

} // namespace

// Track 12 with record id "7" gives "chimLorup_12-7.m4r". Install and removal both derive the name
// from the same pair, so a change to the pattern would leave earlier tones unreachable.
QString RingtonesManager::newRingFileName_recordID(qint32 trkID, const QString& recordID)
{
    if (recordID.isEmpty())
        return QStringLiteral("%1%2.m4r").arg(kFilePrefix).arg(trkID);
    // The record id is outside text: the index key and the file keep one safe name.
    return plat::Paths::safeName(QStringLiteral("%1%2-%3.m4r").arg(kFilePrefix).arg(trkID).arg(recordID));
}

QString RingtonesManager::newGUID()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

// Tells an absent file from one that exists but can't be used. Callers may start an absent index
// afresh, but must not write over a corrupt file.
RingtonesManager::PlistFile RingtonesManager::readPlist(const QString& path)
{
    PlistFile file;
    QFile in(path);
    if (!in.exists())
        return file;
    // Corrupt is assumed from here on, so a failed open or a root that is not a dictionary returns
    // with that state and an empty root.
    file.state = Read::Corrupt;
    if (!in.open(QIODevice::ReadOnly))
        return file;
    const QByteArray bytes = in.readAll();
    const QVariant value = plat::PropertyList::fromData(bytes);
    if (value.typeId() != QMetaType::QVariantMap)
        return file;
    file.state = Read::Ok;
    file.root = value.toMap();
    // Remembered for writePlist(). A missing file keeps the default of false, so a new index is
    // written as XML.
    file.binary = bytes.startsWith("bplist");
    return file;
}

bool RingtonesManager::writePlist(const QString& path, const PlistFile& file)
{
    // Kept in the form the phone wrote it in.
    return plat::PropertyList::writeFile(path, file.root,
                                         file.binary ? plat::PropertyList::Format::Binary
                                                     : plat::PropertyList::Format::Xml);
}

// Asks the index, not the folder: a file on disk without an entry is no ringtone here, and an
// entry counts even when its file has gone.
bool RingtonesManager::isRingtone(const QString& fileName)
{
    const PlistFile index = readPlist(plat::Paths::ringtoneIndexFile());
    return index.state == Read::Ok && index.root.value(kRingtonesKey).toMap().contains(fileName);
}

bool RingtonesManager::copyInto(const QString& sourcePath, const QString& targetPath)
{
    if (targetPath.isEmpty() || !QDir().mkpath(QFileInfo(targetPath).absolutePath()))
        return false;
    // A copy beside the target, then a rename over it: a failed copy leaves
    // the installed file as it was.
    const QString temporary = targetPath + QStringLiteral(".part");
    // QFile::copy() does not overwrite, so a ".part" left by an interrupted copy would make every
    // later copy fail.
    QFile::remove(temporary);
    if (!QFile::copy(sourcePath, temporary)) {
        QFile::remove(temporary);
        return false;
    }
    std::error_code error;
    // This rename replaces an existing target, which QFile::rename() refuses to do. With the
    // error_code argument a failure is reported instead of thrown.
    std::filesystem::rename(temporary.toStdString(), targetPath.toStdString(), error);
    if (error) {
        QFile::remove(temporary);
        return false;
    }
    return true;
}

// A name already in the index has its file replaced and keeps its GUID, so preferences and contact
// rows that name the GUID stay valid. A new name gets a fresh GUID and an index entry. Success
// leaves the GUID pending; after any failure none is pending.
int RingtonesManager::setAsRingtone_trkID_recordID_displayName(const QString& sourcePath, qint32 trkID,
                                                               const QString& recordID, const QString& displayName)
{
    // Cleared before anything can fail, or a set-default call after a failed install would pick up
    // the previous tone.
    pendingGUID.clear();
    const QString name = newRingFileName_recordID(trkID, recordID);
    const bool sourceExists = QFileInfo(sourcePath).isFile();
    if (isRingtone(name)) {
        if (!sourceExists || !copyInto(sourcePath, pathOf(name)))
            return kIndexedSourceMissingOrCopyFailed;
        return setAsDefaultRingtone(name);
    }
    if (!sourceExists)
        return kSourceMissingOrNoPreferences;
    // The file goes in before its index entry, so a failed copy can't leave an entry that names no
    // file.
    if (!copyInto(sourcePath, pathOf(name)))
        return kCopyFailed;

    const QString indexPath = plat::Paths::ringtoneIndexFile();
    PlistFile index = readPlist(indexPath);
    if (index.state == Read::Corrupt)
        return kWriteFailed; // the phone's index is never replaced by a fresh one
    if (index.state == Read::Missing)
        index.root.insert(kRingtonesKey, QVariantMap());
    // A "Ringtones" of another type gives way to a dictionary, with the file
    // as it was kept aside first.
    if (index.root.contains(kRingtonesKey) && index.root.value(kRingtonesKey).typeId() != QMetaType::QVariantMap
        && !plat::AtomicFile::keepAside(indexPath))
        return kWriteFailed;
    const QString guid = newGUID();
    QVariantMap ringtones = index.root.value(kRingtonesKey).toMap();
    ringtones.insert(name, QVariantMap{{kGUIDKey, guid}, {kNameKey, displayName}});
    // toMap() gave a copy, so the changed dictionary has to be put back into the root before
    // writing.
    index.root.insert(kRingtonesKey, ringtones);
    if (!writePlist(indexPath, index))
        return kWriteFailed;
    pendingGUID = guid;
    return kSuccess;
}

// Makes the tone pending and leaves the preferences alone; setDefaultRingtone() or
// setDefaultRingtoneOnMsg() must follow. A missing or corrupt index reads as empty and ends in the
// same code as an unknown name.
int RingtonesManager::setAsDefaultRingtone(const QString& fileName)
{
    const PlistFile index = readPlist(plat::Paths::ringtoneIndexFile());
    const QVariantMap ringtones = index.root.value(kRingtonesKey).toMap();
    if (!ringtones.contains(fileName))
        return kIndexedSourceMissingOrCopyFailed;
    pendingGUID = ringtones.value(fileName).toMap().value(kGUIDKey).toString();
    return kSuccess;
}

// Uses up the pending GUID even when the write fails, so a second call returns kNothingPending. To
// make one tone both the call and the SMS default, setAsDefaultRingtone() has to run again in
// between.
int RingtonesManager::setDefaultForKey(const QString& key)
{
    if (pendingGUID.isEmpty())
        return kNothingPending;
    const QString guid = pendingGUID;
    pendingGUID.clear();
    const QString path = plat::Paths::systemPreferencesFile();
    // The whole file is read and written back with one key changed, which keeps the phone's other
    // settings. A missing or corrupt file is not replaced.
    PlistFile preferences = readPlist(path);
    if (preferences.state == Read::Missing)
        return kSourceMissingOrNoPreferences;
    if (preferences.state == Read::Corrupt)
        return kWriteFailed;
    preferences.root.insert(key, kITunesPrefix + guid);
    return writePlist(path, preferences) ? kSuccess : kWriteFailed;
}

int RingtonesManager::setDefaultRingtone()
{
    return setDefaultForKey(kRingtonePrefKey);
}

int RingtonesManager::setDefaultRingtoneOnMsg()
{
    return setDefaultForKey(kSmsPrefKey);
}

// Gives the pending GUID, not the one stored in the preferences, so it is empty once a default has
// been set.
QString RingtonesManager::getDefaultGUID()
{
    return pendingGUID;
}

// The index is keyed by file name, so the GUID is found by walking the entries; null when none
// matches.
RingtoneRecordPtr RingtonesManager::getRingtoneWithGUID(const QString& guid)
{
    const PlistFile index = readPlist(plat::Paths::ringtoneIndexFile());
    const QVariantMap ringtones = index.root.value(kRingtonesKey).toMap();
    for (auto it = ringtones.cbegin(); it != ringtones.cend(); ++it) {
        const QVariantMap entry = it.value().toMap();
        if (entry.value(kGUIDKey).toString() == guid)
            return RingtoneRecord::recordWithIdentify_display_file_directory(guid, entry.value(kNameKey).toString(),
                                                                             it.key(), kRingtoneFolder);
    }
    return nullptr;
}

// The prefix of the stored value decides where the tone is looked up: "itunes:X" searches the
// phone's index for GUID X, while "texttone:X" and "system:X" ask RingtoneIndex for X.
RingtoneRecordPtr RingtonesManager::currentRecord(const QString& key, bool sms)
{
    const auto fallback = [sms] { return sms ? RingtoneRecord::recordTriTone() : RingtoneRecord::recordMaLinBaQin(); };
    const PlistFile preferences = readPlist(plat::Paths::systemPreferencesFile());
    if (preferences.state != Read::Ok)
        return fallback();
    const QString value = preferences.root.value(key).toString();
    RingtoneRecordPtr record;
    if (value.startsWith(kITunesPrefix))
        record = getRingtoneWithGUID(value.mid(kITunesPrefix.size()));
    else if (value.startsWith(kTextTonePrefix))
        record = RingtoneIndex::shared()->recordWithIdentify(value.mid(kTextTonePrefix.size()));
    else if (value.startsWith(kSystemPrefix))
        record = RingtoneIndex::shared()->recordWithIdentify(value.mid(kSystemPrefix.size()));
    else if (value == kDefaultValue)
        record = RingtoneRecord::recordMaLinBaQin();
    // An absent key, an unknown prefix and a GUID no longer in the index all arrive here as a null
    // record.
    return record ? record : fallback();
}

RingtoneRecordPtr RingtonesManager::defaultRingtone()
{
    return currentRecord(kRingtonePrefKey, false);
}

RingtoneRecordPtr RingtonesManager::defaultRingtoneOnMsg()
{
    return currentRecord(kSmsPrefKey, true);
}

// Gives the index key, which is the file name, and not the display name. Any value without
// "itunes:" gives an empty string, so the phone's own tones have no name here.
QString RingtonesManager::currentIndexName(const QString& key)
{
    const PlistFile preferences = readPlist(plat::Paths::systemPreferencesFile());
    const QString value = preferences.root.value(key).toString();
    if (!value.startsWith(kITunesPrefix))
        return {};
    const QString guid = value.mid(kITunesPrefix.size());
    const QVariantMap ringtones = readPlist(plat::Paths::ringtoneIndexFile()).root.value(kRingtonesKey).toMap();
    for (auto it = ringtones.cbegin(); it != ringtones.cend(); ++it) {
        if (it.value().toMap().value(kGUIDKey).toString() == guid)
            return it.key();
    }
    return {};
}

QString RingtonesManager::getDefaultRingtoneName()
{
    return currentIndexName(kRingtonePrefKey);
}

QString RingtonesManager::getDefaultRingtoneMsgName()
{
    return currentIndexName(kSmsPrefKey);
}

void RingtonesManager::removeRingtoneOnTrkID_recordID_sc(qint32 trkID, const QString& recordID, int category)
{
    Q_UNUSED(category); // every key naming the tone is reset, whichever list asked
    const QString name = newRingFileName_recordID(trkID, recordID);
    const QString indexPath = plat::Paths::ringtoneIndexFile();
    PlistFile index = readPlist(indexPath);
    QVariantMap ringtones = index.root.value(kRingtonesKey).toMap();
    const QString guid = ringtones.value(name).toMap().value(kGUIDKey).toString();

    // Without a GUID there is nothing to match, and an empty one must not reach the preference
    // comparison or the row removal.
    if (!guid.isEmpty()) {
        const QString preferencesPath = plat::Paths::systemPreferencesFile();
        PlistFile preferences = readPlist(preferencesPath);
        if (preferences.state == Read::Ok) {
            const QString value = kITunesPrefix + guid;
            bool changed = false;
            if (preferences.root.value(kRingtonePrefKey).toString() == value) {
                // The two keys go back to different values: "<default>" for calls and
                // "texttone:Tri-tone" for SMS.
                preferences.root.insert(kRingtonePrefKey, kDefaultValue);
                changed = true;
            }
            if (preferences.root.value(kSmsPrefKey).toString() == value) {
                preferences.root.insert(kSmsPrefKey, kSmsDefaultValue);
                changed = true;
            }
            // The preferences are left untouched when neither key named this tone.
            if (changed)
                writePlist(preferencesPath, preferences);
        }
        RingtoneSet::shared()->removeItemWithGUID(guid);
    }
    if (index.state == Read::Ok && ringtones.contains(name)) {
        ringtones.remove(name);
        index.root.insert(kRingtonesKey, ringtones);
        writePlist(indexPath, index);
    }
    // Runs whether or not the index had an entry, so a file left in the folder without one is
    // deleted too.
    const QString path = pathOf(name);
    if (!path.isEmpty() && QFileInfo(path).isFile())
        QFile::remove(path);
}

void RingtonesManager::resetForTesting()
{
    pendingGUID.clear();
}
