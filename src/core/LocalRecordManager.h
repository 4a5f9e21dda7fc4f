#pragma once

#include "core/ContactDataHook.h"
#include "core/TemplateInfo.h"
#include "core/TrackInfo.h"

#include <QList>
#include <QString>

// What the user has on the device: finished downloads, studio recordings (with
// the counters of their default names and the names of ring-back tone
// recordings), the friend templates and a small log of failed settings.
// Property lists in Library/VornKepSetup_Caches/Local, written atomically.
//
// Each list is read from its file the first time anything touches it (or at
// doLoadAll), so a save never replaces a stored list that was not loaded. A
// file that cannot be read is kept aside as "<name>.bad"; a stored element
// that cannot be read is skipped and the others are kept.
//
// Main thread only.
class LocalRecordManager
{
public:
    LocalRecordManager() = delete;

    static inline const QString kDownFile = QStringLiteral("dl.plist");
    static inline const QString kDiyFile = QStringLiteral("diy.plist");
    static inline const QString kDiyCountFile = QStringLiteral("diy_count.plist");
    static inline const QString kDiyCrbtNamesFile = QStringLiteral("diy_crbt_names.plist");
    static inline const QString kTemplateFile = QStringLiteral("mb.plist");
    static inline const QString kLogFile = QStringLiteral("log0.plist");
    static inline const QString kMaxTidKey = QStringLiteral("MAX_TID");
    // In the drafts' file beside "list": the recording identifiers of the
    // drafts whose trkID is their registration at the carrier.
    static inline const QString kDiyAtCarrierKey = QStringLiteral("atCarrier");
    // Beside it: per recording identifier, what the draft's first
    // registration named and who holds its registration.
    static inline const QString kDiyRegistrationsKey = QStringLiteral("registrations");
    // Beside it: per recording identifier, the times of the draft's takes
    // (its recording), which the ring form does not keep.
    static inline const QString kDiyRecordingsKey = QStringLiteral("recordings");
    // Posted (no sender, no details) once a studio recording is filed.
    static inline const QString kDiyFiledNotification = QStringLiteral("LocalRecordManagerDiyFiled");

    // --- the whole store
    static void doLoadAll();
    static void doSaveAll();
    // The store's folder, created when missing.
    static QString getIFile();
    static ABContactPtr getContactWithRecID(int recordID);
    static void doClearAllData();

    // --- finished downloads (newest first, one entry per trkID)
    static void doAddTrkDown(const TrackInfoPtr& track);
    static TrackInfoPtr getDownTrkWithId(qint64 trkID);
    static void doRmTrkDown(qint64 trkID);
    static void doRmTrksDown(const QList<TrackInfoPtr>& tracks);
    static void doRmTrksDownWithType(int ringType);
    static QList<TrackInfoPtr>& getDownList();
    // A new list; each entry's trkSize is its downloaded file's size in bytes.
    static QList<TrackInfoPtr> getDownListWithType(int ringType);
    static void saveDownToDisk();
    static void loadDownByDisk();

    // --- studio recordings (newest first, one entry per trkRecordID)
    static void doAddTrkDIY(const TrackInfoPtr& track);
    static void doAddCrbtTrkDIY(const TrackInfoPtr& track);
    static void doAddCrbtTrkDIYName(const TrackInfoPtr& track);
    static TrackInfoPtr getDIYTrkWithId(const QString& recordID);
    // The recording's files and its emptied folder; a recording not listed
    // (a work set before it was saved) loses its folder under "Record".
    static void doRmTrkDIY(const QString& recordID);
    static void doRmTrksDIY(const QList<TrackInfoPtr>& tracks);
    static void doRmTrksDIYWithType(int ringType);
    static QList<TrackInfoPtr>& getDIYList();
    // Without activity works (activityType 1 or 2).
    static QList<TrackInfoPtr> getDIYListWithType(int ringType);
    static QList<TrackInfoPtr> getDIYActivityList();
    static bool isExistsDIYTrkName_isCrbt(const QString& name, bool isCrbt);
    // prefix + the first number from the track's counter that no work of the
    // device is named with (a recording, a draft, an activity work, a
    // ring-back tone work ever kept or registered), at least three digits
    // ("DIY-x001"); remembers that number as the counter. Whatever the
    // ring-back flag says, every work's name counts.
    static QString defaultNewDiyName_trkID_isCrbt(const QString& prefix, qint64 trkID, bool isCrbt);
    static void saveDIYToDisk();
    static void loadDIYByDisk();

    // --- contacts and log
    static void loadContactByDisk();
    static void doSaveLog_content(const QString& name, const QString& text);

    // --- friend templates (fixed slots -1..-7, added slots, then -8 last)
    static void loadTemplateByDisk();
    static void saveTemplateToDisk();
    static QList<TemplateInfoPtr>& getTemplateList();
    static TemplateInfoPtr createNewTemplate();
    static TemplateInfoPtr getTemplateWithID(int tid);
    static TemplateInfoPtr getTemplateWithRecID(int recordID);
    static bool isExistsContactWithRecordID(int recordID);
    static bool isExistsTemplateTitle(const QString& name);
    static int getNextTid();
    static bool doAddTemplate(const TemplateInfoPtr& slot);
    static bool doAddTemplateWithContact(const ABContactPtr& contact);
    static void doRmTemplateOnId(int tid);
    static void doClearContactOnTemplateWithRecordID(int recordID);
    static void doClearTemplateRecordIDOnContactChanged();
    static bool hasReloadFriends();
    static void setHasReloadFriends(bool changed);

    // Forgets every list in memory, as a new process would (tests).
    static void resetForTesting();
};
