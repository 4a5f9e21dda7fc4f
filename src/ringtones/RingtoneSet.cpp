/*
 * Gives contacts their own call and SMS tones, reads them back and removes them. Both setters run
 * through doSetTone, which installs the track as a ringtone and then stores its GUID in the
 * contact's row; recordWithRecoID goes the other way, from the row's value to a record. The
 * identifier passed along tells call tone from SMS tone. Rows are handled by the one RecordDao of
 * the shared object, while the call history gets a connection of its own.
 */
#include "ringtones/RingtoneSet.h"

#include "ringtones/CallHistoryDao.h"
#include "ringtones/RecordDao.h"
#include "ringtones/RingtoneIndex.h"
#include "ringtones/RingtonesManager.h"

#include "core/Global.h"
#include "core/LocalRecordManager.h"
#include "playback/DownList.h"

#include <QDebug>

namespace {

// Guards creating and releasing the shared object, not the calls made on it.
std::mutex sharedMutex;
std::unique_ptr<RingtoneSet>& sharedSet()
{
    static std::unique_ptr<RingtoneSet> set;
    return set;
}

} // namespace

RingtoneSet::RingtoneSet()
    : m_dao(std::make_unique<RecordDao>())
{
}

RingtoneSet::~RingtoneSet() = default;

RingtoneSet* RingtoneSet::shared()
{
    std::lock_guard lock(sharedMutex);
    auto& set = sharedSet();
    if (!set)
        set.reset(new RingtoneSet);
    return set.get();
}

void RingtoneSet::releaseShared()
{
    std::lock_guard lock(sharedMutex);
    // Pointers got from shared() earlier are invalid after this; the next shared() makes a new
    // object with a new connection.
    sharedSet().reset();
}

bool RingtoneSet::doSetRingtone_trk_isUpdate(const QList<ABContactPtr>& contacts, const TrackInfoPtr& track,
                                             bool isUpdate)
{
    return doSetTone(contacts, track, isUpdate, RecordDao::kCallToneIdentifier);
}

bool RingtoneSet::doSetMessagetone_trk_isUpdate(const QList<ABContactPtr>& contacts, const TrackInfoPtr& track,
                                                bool isUpdate)
{
    return doSetTone(contacts, track, isUpdate, RecordDao::kSmsToneIdentifier);
}

bool RingtoneSet::doSetTone(const QList<ABContactPtr>& contacts, const TrackInfoPtr& track, bool isUpdate,
                            int identifier)
{
    const bool sms = identifier == RecordDao::kSmsToneIdentifier;
    // The list covers one call only, so failures of an earlier call do not count against this one.
    m_failed.clear();
    bool result = false;
    if (!contacts.isEmpty() && track) {
        // The track's own target path comes first; the download list is asked only when that is
        // empty.
        QString path = track->targetFilePath;
        if (path.isEmpty())
            path = DownList::instance()->getTrackPath(track);
        if (path.isEmpty() || !Global::fileIsExists(path)) {
            LocalRecordManager::doSaveLog_content(sms ? QStringLiteral("doSetMessagetone") : QStringLiteral("doSetRingtone"),
                                                  QStringLiteral("文件:%1 不存在").arg(path));
            return false;
        }
        int written = 0;
        for (const ABContactPtr& contact : contacts) {
            // Skipped entries count neither as written nor as failed. A list with nothing else
            // leaves written at 0, and the result is false.
            if (!contact || contact->recordID() < 0)
                continue;
            const int recordID = contact->recordID();
            if (!isUpdate)
                LocalRecordManager::doAddTemplateWithContact(contact);
            bool ok = false;
            if (RingtonesManager::setAsRingtone_trkID_recordID_displayName(path, qint32(track->trkID), track->trkRecordID,
                                                                           track->trkName)
                == RingtonesManager::kSuccess) {
                // The GUID is asked for only after the install reported success; a GUID of "ABC"
                // is stored as "itunes:ABC".
                const QString value = QStringLiteral("itunes:%1").arg(RingtonesManager::getDefaultGUID());
                // Updating an existing row instead of inserting again keeps a contact from
                // collecting several rows for the same tone.
                ok = m_dao->isExists_identifier(recordID, identifier)
                    ? m_dao->updateData_value_identifier(recordID, value, identifier)
                    : m_dao->insertData_value_identifier(recordID, value, identifier);
            }
            if (ok)
                ++written;
            else
                m_failed.append(recordID);
        }
        // Several contacts succeed only when every one got its row.
        result = written > 0 && m_failed.isEmpty();
        if (!m_failed.isEmpty())
            qWarning() << "tone not set for contacts" << m_failed;
    }
    // Call tones report 1 for success and 2 for failure, SMS tones 3 and 4. An empty contact list
    // or a null track also ends here, as a failure.
    Global::setRingtoneSetState(sms ? (result ? 3 : 4) : (result ? 1 : 2));
    return result;
}

RingtoneRecordPtr RingtoneSet::recordWithRecoID(int recordID, int identifier)
{
    const bool sms = identifier == RecordDao::kSmsToneIdentifier;
    const QString value = m_dao->getRingName_identifier(recordID, identifier);
    RingtoneRecordPtr record;
    // The value's prefix decides where to look, and the text after it is the GUID or the catalogue
    // identifier.
    if (value.startsWith(RingtonesManager::kITunesPrefix)) {
        record = RingtonesManager::getRingtoneWithGUID(value.mid(RingtonesManager::kITunesPrefix.size()));
        // Returns at once so that an installed tone does not get the isSysDefault flag set below.
        // A GUID without a record falls through to the default.
        if (record)
            return record;
    } else if (value.startsWith(RingtonesManager::kSystemPrefix)) {
        record = RingtoneIndex::shared()->recordWithIdentify(value.mid(RingtonesManager::kSystemPrefix.size()));
    } else if (value.startsWith(RingtonesManager::kTextTonePrefix)) {
        record = RingtoneIndex::shared()->recordWithIdentify(value.mid(RingtonesManager::kTextTonePrefix.size()));
    } else if (value == RingtonesManager::kDefaultValue) {
        record = RingtoneRecord::recordMaLinBaQin();
    }
    // Reached without a record when the contact has no row, the value has an unknown form or the
    // lookup found nothing.
    if (!record)
        record = sms ? RingtonesManager::defaultRingtoneOnMsg() : RingtonesManager::defaultRingtone();
    // Set for a contact's own built-in tone too, not just for the default. A catalogue record is
    // shared, so the flag stays on it for later lookups.
    record->isSysDefault = true;
    return record;
}

RingtoneRecordPtr RingtoneSet::ringRecordWithRecoID(int recordID)
{
    return recordWithRecoID(recordID, RecordDao::kCallToneIdentifier);
}

RingtoneRecordPtr RingtoneSet::msgRecordWithRecoID(int recordID)
{
    return recordWithRecoID(recordID, RecordDao::kSmsToneIdentifier);
}

bool RingtoneSet::doRemoveTeltoneWithRecoID(int recordID)
{
    // The id is tested first, so zero or a negative one answers false without touching the
    // database.
    return recordID > 0 && m_dao->deleteData_identifier(recordID, RecordDao::kCallToneIdentifier);
}

bool RingtoneSet::doRemoveMsgtoneWithRecoID(int recordID)
{
    return recordID > 0 && m_dao->deleteData_identifier(recordID, RecordDao::kSmsToneIdentifier);
}

void RingtoneSet::removeItemWithGUID(const QString& guid)
{
    // An empty GUID would match rows whose value is just "itunes:".
    if (!guid.isEmpty())
        m_dao->deleteDataWithGUID(guid);
}

QStringList RingtoneSet::getCallHistory()
{
    // The temporary object opens a connection for this call alone, so a build on another thread
    // does not share m_dao's.
    return CallHistoryDao().recordIDs();
}
