#pragma once

#include "contacts/ABContact.h"
#include "ringtones/RingtoneRecord.h"

#include "core/TrackInfo.h"

#include <QList>
#include <QStringList>

#include <memory>
#include <mutex>

class RecordDao;

// Gives contacts their own call ringtone and SMS tone: installs the tone into
// the phone's ringtone store and writes "itunes:" + GUID into each contact's
// tone row; reads the rows back as catalogue records; removes rows; reads
// the call history. Main thread, except getCallHistory().
class RingtoneSet
{
public:
    // Made on first use, on whichever thread asks first.
    static RingtoneSet* shared();
    // Drops the shared instance and its connection (the application going
    // away; tests between device roots).
    static void releaseShared();

    // Installs the track and writes a call-ringtone row for every contact with
    // a record id of 0 or more; true only when every one of them got its row
    // (lastFailedRecordIDs() names the others). Unless isUpdate, each contact
    // also gets a friend template. Stores the ringtone-set state 1 or 2;
    // leaves it alone when the track has no file.
    bool doSetRingtone_trk_isUpdate(const QList<ABContactPtr>& contacts, const TrackInfoPtr& track, bool isUpdate);
    // The same for the SMS tone (states 3 and 4).
    bool doSetMessagetone_trk_isUpdate(const QList<ABContactPtr>& contacts, const TrackInfoPtr& track, bool isUpdate);
    // The contacts of the last setting that got no row.
    QList<int> lastFailedRecordIDs() const { return m_failed; }

    // The contact's tones as records, never null; isSysDefault is set when the
    // contact has no tone of its own installed by this program.
    RingtoneRecordPtr ringRecordWithRecoID(int recordID);
    RingtoneRecordPtr msgRecordWithRecoID(int recordID);

    bool doRemoveTeltoneWithRecoID(int recordID);
    bool doRemoveMsgtoneWithRecoID(int recordID);
    void removeItemWithGUID(const QString& guid);

    // The record ids in the call history as decimal texts; any thread.
    QStringList getCallHistory();

    ~RingtoneSet();

private:
    RingtoneSet();
    bool doSetTone(const QList<ABContactPtr>& contacts, const TrackInfoPtr& track, bool isUpdate, int identifier);
    RingtoneRecordPtr recordWithRecoID(int recordID, int identifier);

    std::unique_ptr<RecordDao> m_dao;
    QList<int> m_failed;
};
