/*
 * Keeps the user's downloads, studio recordings and friend templates in one in-memory store and
 * mirrors them to property list files. The accessors for the three lists go through downList,
 * diyStore or templateStore, which load from disk on first use; the save methods do nothing until
 * that load has run. Changes to downloads and recordings mostly write their file at once, while
 * most template changes stay in memory until saveTemplateToDisk. The log has no copy in memory and
 * is read and rewritten on each entry. Getters hand out the shared objects themselves, so a change
 * made through one is what the next save writes.
 */
#include "core/LocalRecordManager.h"

#include "core/DownUtilHook.h"
#include "core/Global.h"
#include "core/ImageUtil.h"
#include "core/RecordValue.h"
#include "core/ShellHooks.h"
#include "core/StateSavers.h"
#include "platform/Clock.h"

#include "platform/AtomicFile.h"
#include "platform/NotificationCenter.h"
#include "platform/Paths.h"
#include "platform/PropertyList.h"
#include "platform/ui/Images.h"
#include "platform/UserDefaults.h"

#include <QCoreApplication>
#include <algorithm>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <limits>

namespace {

constexpr int kFixedSlots = 8;
constexpr int kContactPictureSide = 120;

// The state behind the static methods. Each loaded flag covers the fields below it: diyLoaded
// stands for the recordings, the name counters and the ring-back names together, because
// loadDIYByDisk fills all three in one pass.
struct Store
{
    bool downLoaded = false;
    QList<TrackInfoPtr> down;

    bool diyLoaded = false;
    QList<TrackInfoPtr> diy;
    // Keyed by a trkID as decimal text; the value is the number last handed out for it by
    // defaultNewDiyName_trkID_isCrbt.
    QVariantMap nameCounters;
    // Used as a set: the key is the name and the value is "1". Removing a recording leaves its
    // name here, so that name stays taken.
    QVariantMap crbtNames;

    bool templatesLoaded = false;
    // Built-in pictures are drawn at the first use of the list, not at launch.
    bool iconsDrawn = false;
    QList<TemplateInfoPtr> templates;
    // Highest tid given to an added slot. It only grows while slots come and go, and it is kept in
    // the user defaults, not in the templates' file.
    int maxTid = 0;
    // Raised when slots are loaded, added or removed. Reading it does not lower it; that takes
    // setHasReloadFriends(false).
    bool friendsChanged = false;
};

Store& store()
{
    // Built at the first call and kept for the life of the process, so a reference to it or to one
    // of its lists still points at the same object after a reload.
    static Store s;
    return s;
}

QString filePath(const QString& name)
{
    return QDir(LocalRecordManager::getIFile()).filePath(name);
}

void showLoadError(const QString& operation, const QString& reason)
{
    qWarning().noquote() << operation << "exception:" << reason;
    ShellHooks::instance()->showLoading_noticeDetail_autoHidde(
        false, QStringLiteral("%1 exception:%2").arg(operation, reason), true);
}

// Missing is the normal state before the first save and is not reported as an error; only
// Unreadable comes with a reason.
enum class FileState { Missing, Unreadable, Read };

// Reads a property list whose top level must be a dictionary (through `read`:
// a store of tones makes its records as it reads). A file that is there but
// cannot be read is moved aside, so the next write cannot replace what the
// user had.
FileState readDictionary(const QString& path, QVariantMap& dict, QString& reason,
                         QVariant (*read)(const QString&) = &plat::PropertyList::readFile)
{
    // Cleared first, so that a missing or unreadable file leaves an empty dictionary and not the
    // caller's earlier content.
    dict.clear();
    if (!QFileInfo::exists(path))
        return FileState::Missing;
    const QVariant value = read(path);
    // One check covers two failures: a reader that returned nothing, and a file whose top level is
    // something else, such as an array.
    if (value.metaType().id() != QMetaType::QVariantMap) {
        plat::AtomicFile::keepAside(path);
        // arg() fills both places of %1, giving for example "dl.plist cannot be read; kept as
        // dl.plist.bad".
        reason = QStringLiteral("%1 cannot be read; kept as %1.bad").arg(QFileInfo(path).fileName());
        return FileState::Unreadable;
    }
    dict = value.toMap();
    return FileState::Read;
}

// The "list" of a stored dictionary; a value that is no list makes the whole
// file unusable, and it is moved aside like an unreadable one.
bool storedList(const QString& path, const QVariantMap& dict, QVariant& list, QString& reason)
{
    list = dict.value(QStringLiteral("list"));
    // An absent "list" key gives an invalid value, which is accepted and later read as no entries.
    // A missing file passes this way too, through its empty dictionary.
    if (!list.isValid() || list.metaType().id() == QMetaType::QVariantList)
        return true;
    plat::AtomicFile::keepAside(path);
    reason = QStringLiteral("%1 holds no list; kept as %1.bad").arg(QFileInfo(path).fileName());
    list = QVariant();
    return false;
}

// A failed write is only logged. The caller is not told, and the data stays in memory for the next
// save to try again.
void writeFile(const QString& name, const QVariant& value)
{
    if (!plat::PropertyList::writeFile(filePath(name), value))
        qWarning().noquote() << "LocalRecordManager: cannot write" << name;
}

QVariantMap listFile(const QList<TrackInfoPtr>& tracks)
{
    QVariantList list;
    for (const TrackInfoPtr& track : tracks)
        list.append(track->toRingJson());
    return {{QStringLiteral("list"), list}};
}

void stampDates(TrackInfo& track)
{
    const QDateTime now = plat::Clock::now();
    // Capped at 2147483647, the largest signed 32-bit value, which the clock reaches in January
    // 2038; later times are all stored as that number.
    track.saveTime = std::min<qint64>(now.toSecsSinceEpoch(), std::numeric_limits<qint32>::max());
    track.trkSaveTime = now.toString(QStringLiteral("yyyy-MM-dd"));
}

bool isActivityWork(const TrackInfo& track)
{
    return track.activityType == 1 || track.activityType == 2;
}

// Same recording: both have an identifier and it is the same.
bool sameRecording(const QString& a, const QString& b)
{
    // Without the null checks two recordings that both lack an identifier would compare equal, and
    // filing one would drop the other.
    return !a.isNull() && !b.isNull() && a == b;
}

// Deletes one of the store's files; never anything outside the program's roots.
void removeStoredFile(const QString& path)
{
    // isFile() also turns away folders, so a stored path that names a directory is left alone.
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return;
    if (!plat::Paths::isInside(path, plat::Paths::home())) {
        qWarning().noquote() << "LocalRecordManager: not deleting a file outside the data home";
        return;
    }
    QFile::remove(path);
}

QList<TrackInfoPtr>& downList()
{
    if (!store().downLoaded)
        LocalRecordManager::loadDownByDisk();
    return store().down;
}

// Returns the whole store, not just the list, since callers also need the counters and ring-back
// names that the same load brings in.
Store& diyStore()
{
    if (!store().diyLoaded)
        LocalRecordManager::loadDIYByDisk();
    return store();
}

QImage builtinPicture(const QString& name)
{
    if (name.isEmpty() || !plat::Images::exists(name))
        return {};
    return plat::Images::named(name).toImage();
}

// Loads the slots if needed, then fills in missing pictures once per load. loadTemplateByDisk
// lowers iconsDrawn again, so slots that were read anew get their pictures at the next access.
Store& templateStore()
{
    Store& s = store();
    if (!s.templatesLoaded)
        LocalRecordManager::loadTemplateByDisk();
    if (!s.iconsDrawn) {
        s.iconsDrawn = true;
        for (const TemplateInfoPtr& slot : std::as_const(s.templates))
            if (slot->smallImg.isNull())
                slot->smallImg = builtinPicture(slot->iconPath);
    }
    return s;
}

// Makes new slot objects on each call. The order matters: -8 has to come last, because
// loadTemplateByDisk recognises a valid list by it and doAddTemplate inserts in front of it.
QList<TemplateInfoPtr> fixedSlots()
{
    struct Slot {
        int tid;
        QString name;
        const char* icon;
    };
    const Slot table[kFixedSlots] = {
        {-1, QCoreApplication::translate("Localizable", "我"), "icon_0.png"},
        {-2, QStringLiteral("另一半"), "icon_1.png"},
        {-3, QStringLiteral("老爸"), "icon_2.png"},
        {-4, QStringLiteral("老妈"), "icon_3.png"},
        {-5, QStringLiteral("Boss"), "icon_4.png"},
        {-6, QStringLiteral("好友A"), "icon_5.png"},
        {-7, QStringLiteral("好友B"), "icon_6.png"},
        {-8, QStringLiteral("添加好友"), "default_pic_add.png"},
    };
    QList<TemplateInfoPtr> fixed;
    for (const Slot& entry : table) {
        auto slot = std::make_shared<TemplateInfo>();
        slot->tid = entry.tid;
        slot->displayName = entry.name;
        slot->iconPath = QString::fromLatin1(entry.icon);
        fixed.append(slot);
    }
    return fixed;
}

// Turns a slot back into an unbound one. A recordID of 0 means no contact and is skipped by
// getTemplateWithRecID; the slot's tid and display name stay as they are.
void unbind(TemplateInfo& slot)
{
    slot.recordID = 0;
    slot.smallImg = builtinPicture(slot.iconPath);
}

// A draft's registration as the drafts' file keeps it; none when unreadable.
std::optional<TrackInfo::Registration> registrationOf(const QVariant& value)
{
    const QVariantMap entry = value.toMap();
    // The one field that must be readable; the others fall back to 0 or empty text. saveDIYToDisk
    // writes this number as text, hence the conversion through RecordValue.
    const auto backring = RecordValue::toInt64(entry.value(QStringLiteral("backring")));
    if (value.typeId() != QMetaType::QVariantMap || !backring)
        return std::nullopt;
    return TrackInfo::Registration{*backring, RecordValue::toInt64(entry.value(QStringLiteral("filesize"))).value_or(0),
                                   RecordValue::toText(entry.value(QStringLiteral("recording"))).value_or(QString()),
                                   RecordValue::toInt32(entry.value(QStringLiteral("uid"))).value_or(0)};
}

} // namespace

// --- the whole store

void LocalRecordManager::doLoadAll()
{
    // Called for its side effect: it creates the folder. The saver is registered last, once all
    // the lists are in memory.
    getIFile();
    loadDIYByDisk();
    loadDownByDisk();
    loadContactByDisk();
    loadTemplateByDisk();
    StateSavers::setSaver(StateSavers::Store::LocalRecordManager, &LocalRecordManager::doSaveAll);
}

// Can run at any time, since each of the three saves returns early when its list was not loaded.
void LocalRecordManager::doSaveAll()
{
    saveDIYToDisk();
    saveDownToDisk();
    saveTemplateToDisk();
}

// Runs for every path filePath builds, so a folder deleted while the program is running is back
// before the next write.
QString LocalRecordManager::getIFile()
{
    const QString folder = Global::getLocalFolder();
    QDir().mkpath(folder);
    return folder;
}

ABContactPtr LocalRecordManager::getContactWithRecID(int recordID)
{
    return ContactDataHook::instance()->contactWithRecID(recordID);
}

void LocalRecordManager::doClearAllData() {}

// --- finished downloads

void LocalRecordManager::doAddTrkDown(const TrackInfoPtr& track)
{
    if (!track)
        return;
    QList<TrackInfoPtr>& list = downList();
    stampDates(*track);
    // Taking out the old entry before prepending keeps one entry per trkID and moves a track
    // downloaded again to the front.
    list.removeIf([&](const TrackInfoPtr& entry) { return entry->trkID == track->trkID; });
    list.prepend(track);
    saveDownToDisk();
}

TrackInfoPtr LocalRecordManager::getDownTrkWithId(qint64 trkID)
{
    for (const TrackInfoPtr& entry : downList()) {
        if (entry->trkID == trkID)
            return entry;
    }
    return nullptr;
}

void LocalRecordManager::doRmTrkDown(qint64 trkID)
{
    // Holding the pointer keeps the track alive through both the file deletion and its removal
    // from the list.
    const TrackInfoPtr entry = getDownTrkWithId(trkID);
    if (!entry)
        return;
    DownUtilHook::instance()->deleteDownTrack(entry);
    downList().removeOne(entry);
    saveDownToDisk();
}

void LocalRecordManager::doRmTrksDown(const QList<TrackInfoPtr>& tracks)
{
    QList<TrackInfoPtr>& list = downList();
    for (const TrackInfoPtr& track : tracks) {
        if (!track)
            continue;
        DownUtilHook::instance()->deleteDownTrack(track);
        // Removal compares pointers, not trkIDs, so the tracks passed in must be the list's own
        // objects, such as those from getDownListWithType. The file is written once, after the
        // whole batch.
        list.removeAll(track);
    }
    saveDownToDisk();
}

void LocalRecordManager::doRmTrksDownWithType(int ringType)
{
    QList<TrackInfoPtr>& list = downList();
    // A separate list is needed here: the loop below shrinks the stored one, which must not be
    // walked at the same time.
    const QList<TrackInfoPtr> doomed = getDownListWithType(ringType);
    for (const TrackInfoPtr& track : doomed) {
        DownUtilHook::instance()->deleteDownTrack(track);
        list.removeAll(track);
    }
    saveDownToDisk();
}

// The live list, not a copy. Changes a caller makes reach the disk only with the next
// saveDownToDisk.
QList<TrackInfoPtr>& LocalRecordManager::getDownList()
{
    return downList();
}

QList<TrackInfoPtr> LocalRecordManager::getDownListWithType(int ringType)
{
    QList<TrackInfoPtr> result;
    for (const TrackInfoPtr& entry : downList()) {
        if (entry->ringType != ringType)
            continue;
        const QFileInfo file(DownUtilHook::instance()->getTrackPath(entry));
        // Updates the shared entry, not a copy. When the file is absent, trkSize keeps its earlier
        // value. The unit is bytes here, whereas loadDIYByDisk stores kilobytes for recordings.
        if (!file.filePath().isEmpty() && file.isFile())
            entry->trkSize = float(file.size());
        result.append(entry);
    }
    return result;
}

void LocalRecordManager::saveDownToDisk()
{
    if (!store().downLoaded)
        return; // nothing in memory can differ from the file
    writeFile(kDownFile, listFile(store().down));
}

void LocalRecordManager::loadDownByDisk()
{
    Store& s = store();
    // Set before reading, so a failed load also counts as done: the list is then empty and later
    // calls do not read the file and show the error again.
    s.downLoaded = true;
    s.down.clear();

    const QString path = filePath(kDownFile);
    QVariantMap dict;
    QString reason;
    QVariant list;
    // The order of the two tests matters: after Unreadable the file has already been moved aside,
    // and || keeps storedList from trying that a second time.
    if (readDictionary(path, dict, reason, &TrackInfo::readRingStoreFile) == FileState::Unreadable
        || !storedList(path, dict, list, reason)) {
        showLoadError(QStringLiteral("loadDownByDisk"), reason);
        return;
    }
    // A reason can come back together with usable tracks: entries that were read are kept even if
    // others were skipped, so the list is assigned before the message is shown.
    s.down = TrackInfo::getListRingJson(list, TrackInfo::Source::Store, &reason);
    if (!reason.isEmpty())
        showLoadError(QStringLiteral("loadDownByDisk"), reason);
}

// --- studio recordings

void LocalRecordManager::doAddTrkDIY(const TrackInfoPtr& track)
{
    if (!track)
        return;
    QList<TrackInfoPtr>& list = diyStore().diy;
    stampDates(*track);
    list.removeIf([&](const TrackInfoPtr& entry) { return sameRecording(entry->trkRecordID, track->trkRecordID); });
    list.prepend(track);
    saveDIYToDisk();
    // Posted after the list and the file are up to date, so an observer that asks for the
    // recordings finds the new one.
    plat::NotificationCenter::defaultCenter()->postNotification(kDiyFiledNotification, nullptr);
}

void LocalRecordManager::doAddCrbtTrkDIY(const TrackInfoPtr& track)
{
    if (!track)
        return;
    // The name goes in first so that the save inside doAddTrkDIY writes it too. After
    // doAddCrbtTrkDIYName alone, the name waits in memory for the next saveDIYToDisk.
    doAddCrbtTrkDIYName(track);
    doAddTrkDIY(track);
}

void LocalRecordManager::doAddCrbtTrkDIYName(const TrackInfoPtr& track)
{
    if (!track || track->trkName.isNull())
        return;
    diyStore().crbtNames.insert(track->trkName, QStringLiteral("1"));
}

TrackInfoPtr LocalRecordManager::getDIYTrkWithId(const QString& recordID)
{
    for (const TrackInfoPtr& entry : diyStore().diy) {
        if (sameRecording(entry->trkRecordID, recordID))
            return entry;
    }
    return nullptr;
}

void LocalRecordManager::doRmTrkDIY(const QString& recordID)
{
    // An empty identifier must give no folder, otherwise the path would be that of "Record"
    // itself, with every recording in it.
    const QString folder =
        recordID.isEmpty() ? QString() : plat::Paths::safeChild(Global::getDocumentFile() + QStringLiteral("/Record"), recordID);
    const TrackInfoPtr entry = getDIYTrkWithId(recordID);
    if (!entry) {
        // With no entry there are no file paths to go by, so the whole folder goes, provided it
        // lies inside the data home. A listed recording loses only its named files and then the
        // folder if nothing else is left in it.
        if (!folder.isEmpty() && plat::Paths::isInside(folder, plat::Paths::home()))
            QDir(folder).removeRecursively();
        return;
    }
    // Files go before the folder, since rmdir refuses a folder that still holds something.
    removeStoredFile(entry->targetFilePath);
    removeStoredFile(entry->targetMp3FilePath);
    if (!folder.isEmpty())
        QDir().rmdir(folder); // only once empty
    diyStore().diy.removeOne(entry);
    saveDIYToDisk();
}

void LocalRecordManager::doRmTrksDIY(const QList<TrackInfoPtr>& tracks)
{
    QList<TrackInfoPtr>& list = diyStore().diy;
    for (const TrackInfoPtr& track : tracks) {
        if (!track)
            continue;
        removeStoredFile(track->targetFilePath);
        // Matches by pointer, as in doRmTrksDown, so pass objects taken from this list.
        list.removeAll(track);
    }
    saveDIYToDisk();
}

void LocalRecordManager::doRmTrksDIYWithType(int ringType)
{
    // getDIYListWithType leaves activity works out, so they survive this call even when their
    // ringType matches.
    doRmTrksDIY(getDIYListWithType(ringType));
}

QList<TrackInfoPtr>& LocalRecordManager::getDIYList()
{
    return diyStore().diy;
}

QList<TrackInfoPtr> LocalRecordManager::getDIYListWithType(int ringType)
{
    QList<TrackInfoPtr> result;
    for (const TrackInfoPtr& entry : diyStore().diy) {
        if (entry->ringType == ringType && !isActivityWork(*entry))
            result.append(entry);
    }
    return result;
}

QList<TrackInfoPtr> LocalRecordManager::getDIYActivityList()
{
    QList<TrackInfoPtr> result;
    for (const TrackInfoPtr& entry : diyStore().diy) {
        if (isActivityWork(*entry))
            result.append(entry);
    }
    return result;
}

bool LocalRecordManager::isExistsDIYTrkName_isCrbt(const QString& name, bool isCrbt)
{
    // The two kinds are looked up differently: a ring-back name counts as existing as long as it
    // is in crbtNames, even if its recording is gone, while other names are compared with the
    // recordings now listed.
    Store& s = diyStore();
    if (isCrbt)
        return RecordValue::toInt64(s.crbtNames.value(name)).value_or(0) == 1;
    for (const TrackInfoPtr& entry : s.diy) {
        if (!entry->trkName.isNull() && entry->trkName == name)
            return true;
    }
    return false;
}

QString LocalRecordManager::defaultNewDiyName_trkID_isCrbt(const QString& prefix, qint64 trkID, bool isCrbt)
{
    Q_UNUSED(isCrbt)
    Store& s = diyStore();
    const QString counterKey = QString::number(trkID);
    // The search starts from the remembered number, or from 1 for a trkID seen for the first time.
    // Lower numbers that became free in the meantime are therefore not handed out again.
    qint64 number = RecordValue::toInt64(s.nameCounters.value(counterKey)).value_or(1);

    // Whatever its kind, a new work takes no name of another: the ring-back
    // names keep works the list no longer holds (set from the studio, or
    // from the drafts).
    QStringList names = s.crbtNames.keys();
    for (const TrackInfoPtr& entry : s.diy)
        names.append(entry->trkName);
    QList<qint64> taken;
    for (const QString& name : std::as_const(names)) {
        if (name.isNull() || !name.startsWith(prefix))
            continue;
        // Reduces a name to its number: with prefix "DIY-x", "DIY-x007" leaves "007" and takes 7.
        // A rest with no digit is ignored, and one with digits that is not a number counts as 0,
        // which blocks nothing from 1 upward.
        QString rest = name;
        if (!prefix.isEmpty())
            rest.remove(prefix);
        if (std::any_of(rest.cbegin(), rest.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
            taken.append(RecordValue::toInt64(rest).value_or(0));
    }
    // Stops at the first gap: starting at 1 with 1, 2 and 4 taken, it ends at 3.
    while (taken.contains(number))
        ++number;

    // Stores the number handed out, not the one after it, so asking again before the work is filed
    // gives the same name. The counter reaches the disk with the next saveDIYToDisk.
    s.nameCounters.insert(counterKey, number);
    // Pads to at least three digits and does not cut longer numbers: 7 gives "007" and 1234 gives
    // "1234".
    return prefix + QString::asprintf("%03lld", static_cast<long long>(number));
}

void LocalRecordManager::saveDIYToDisk()
{
    const Store& s = store();
    if (!s.diyLoaded)
        return; // the counter files are never written before they were read
    // The list holds each draft in ring form. What that form does not carry goes into three side
    // tables keyed by trkRecordID, so a draft without an identifier is stored in the list alone.
    QVariantMap drafts = listFile(s.diy);
    QVariantList atCarrier;
    QVariantMap registrations;
    QVariantMap recordings;
    for (const TrackInfoPtr& draft : s.diy) {
        if (draft->trkRecordID.isEmpty())
            continue;
        if (draft->isPersonalCRBT)
            atCarrier.append(draft->trkRecordID);
        if (!draft->recording.isEmpty())
            recordings.insert(draft->trkRecordID, draft->recording);
        if (const auto& r = draft->registration)
            registrations.insert(draft->trkRecordID,
                                 QVariantMap{{QStringLiteral("backring"), QString::number(r->backring)},
                                             {QStringLiteral("filesize"), QString::number(r->filesize)},
                                             {QStringLiteral("recording"), r->recording},
                                             {QStringLiteral("uid"), r->uid}});
    }
    // Empty tables are left out of the file; loadDIYByDisk reads an absent key as an empty table.
    if (!atCarrier.isEmpty())
        drafts.insert(kDiyAtCarrierKey, atCarrier);
    if (!registrations.isEmpty())
        drafts.insert(kDiyRegistrationsKey, registrations);
    if (!recordings.isEmpty())
        drafts.insert(kDiyRecordingsKey, recordings);
    // Three separate files: if one write fails, the others are still attempted.
    writeFile(kDiyFile, drafts);
    writeFile(kDiyCountFile, s.nameCounters);
    writeFile(kDiyCrbtNamesFile, s.crbtNames);
}

void LocalRecordManager::loadDIYByDisk()
{
    // The steps depend on each other: drafts are read, joined with their side tables, and their
    // paths and sizes settled; only then can a missing registration be filled in, since it copies
    // trkSize and recording.
    Store& s = store();
    s.diyLoaded = true;
    s.nameCounters.clear();
    s.diy.clear();
    s.crbtNames.clear();

    // Gathers the reasons from all three files so that the user gets one message, not several in a
    // row. One bad file does not stop the others from loading.
    QStringList problems;
    QString reason;

    QVariantMap names;
    if (readDictionary(filePath(kDiyCrbtNamesFile), names, reason) == FileState::Unreadable)
        problems.append(reason);
    s.crbtNames = names;

    const QString diyPath = filePath(kDiyFile);
    QVariantMap dict;
    QVariant list;
    reason.clear();
    if (readDictionary(diyPath, dict, reason, &TrackInfo::readRingStoreFile) == FileState::Unreadable
        || !storedList(diyPath, dict, list, reason)) {
        problems.append(reason);
    } else {
        reason.clear();
        s.diy = TrackInfo::getListRingJson(list, TrackInfo::Source::Store, &reason);
        if (!reason.isEmpty())
            problems.append(reason);
        const QVariantList atCarrier = dict.value(kDiyAtCarrierKey).toList();
        const QVariantMap registrations = dict.value(kDiyRegistrationsKey).toMap();
        const QVariantMap recordings = dict.value(kDiyRecordingsKey).toMap();
        for (const TrackInfoPtr& draft : std::as_const(s.diy)) {
            // Set for every draft, so the side table decides the flag. The check for an empty
            // identifier keeps drafts without one from matching an empty entry in the table.
            draft->isPersonalCRBT = !draft->trkRecordID.isEmpty() && atCarrier.contains(draft->trkRecordID);
            draft->registration = registrationOf(registrations.value(draft->trkRecordID));
            draft->recording = RecordValue::toText(recordings.value(draft->trkRecordID)).value_or(QString());
        }
    }
    // A recording whose folder moved is found again under its name in "Record".
    QString recordFolder;
    // A draft named "DIY-x001" whose path no longer exists is looked for as "DIY-x001.m4r". If
    // that fails too, it keeps its old path and its size is not updated. Sizes round down: 150000
    // bytes give 146.
    for (const TrackInfoPtr& track : std::as_const(s.diy)) {
        if (track->targetFilePath.isEmpty())
            continue;
        QFileInfo file(track->targetFilePath);
        if (!file.exists()) {
            if (recordFolder.isEmpty())
                recordFolder = QDir(Global::getDocumentFile()).filePath(QStringLiteral("Record"));
            const QString candidate = plat::Paths::safeChild(recordFolder, track->trkName + QStringLiteral(".m4r"));
            if (candidate.isEmpty() || !QFileInfo(candidate).isFile())
                continue;
            // The new path is held in memory and reaches the file with the next saveDIYToDisk.
            track->targetFilePath = candidate;
            file.setFile(candidate);
        }
        // The ring form keeps no size: the file's, in whole kilobytes as the studio gives it.
        if (file.isFile())
            track->trkSize = float(file.size() / 1024);
    }
    // A draft registered before the first registrations were kept: its
    // identifier is its registration's, its background is not known.
    for (const TrackInfoPtr& draft : std::as_const(s.diy))
        if (draft->isPersonalCRBT && !draft->registration)
            draft->registration = TrackInfo::Registration{TrackInfo::kNoBackgroundID, qint64(draft->trkSize), draft->recording, 0};

    QVariantMap counters;
    reason.clear();
    if (readDictionary(filePath(kDiyCountFile), counters, reason) == FileState::Unreadable)
        problems.append(reason);
    // A counter that does not read as a whole number is dropped, and naming for that trkID starts
    // again from 1.
    for (auto it = counters.cbegin(); it != counters.cend(); ++it) {
        if (const auto value = RecordValue::toInt64(it.value()))
            s.nameCounters.insert(it.key(), *value);
    }

    if (!problems.isEmpty())
        showLoadError(QStringLiteral("loadDIYByDisk"), problems.join(QStringLiteral("; ")));
}

// --- contacts and log

void LocalRecordManager::loadContactByDisk()
{
    // Nothing is kept from this call; methods here that need a contact ask ContactDataHook for it
    // each time.
    ContactDataHook::instance()->contactsArray(false);
}

void LocalRecordManager::doSaveLog_content(const QString& name, const QString& text)
{
    if (name.isEmpty() || text.isEmpty())
        return;
    QVariantMap log;
    QString reason;
    // The result is not checked: a missing or unreadable log gives an empty dictionary, and the
    // entry starts a new one. An entry with the same name is replaced, the others are written back
    // unchanged.
    readDictionary(filePath(kLogFile), log, reason);
    log.insert(name, text);
    writeFile(kLogFile, log);
}

// --- friend templates

void LocalRecordManager::loadTemplateByDisk()
{
    Store& s = store();
    s.templatesLoaded = true;
    s.iconsDrawn = false;
    s.templates.clear();
    s.friendsChanged = true;

    // Without a stored setting the value in memory stays, so a reload does not set the numbering
    // back.
    const QVariant maxTid = plat::UserDefaults::value(kMaxTidKey);
    if (maxTid.isValid())
        s.maxTid = RecordValue::toInt32(maxTid).value_or(0);

    const QString path = filePath(kTemplateFile);
    QVariantMap dict;
    QString reason;
    QVariant list;
    QList<TemplateInfoPtr> stored;
    if (readDictionary(path, dict, reason) == FileState::Unreadable || !storedList(path, dict, list, reason)) {
        showLoadError(QStringLiteral("loadTemplateByDisk"), reason);
    } else {
        reason.clear();
        stored = TemplateInfo::getListJson(list, &reason);
        if (!reason.isEmpty())
            showLoadError(QStringLiteral("loadTemplateByDisk"), reason);
    }

    // Also reached with an empty list, after a missing or unreadable file. The fixed slots are not
    // bound to contacts, so the return can skip the contact check below.
    if (stored.isEmpty() || stored.last()->tid != -kFixedSlots) {
        // Not a list this program wrote: start from the fixed slots, but keep
        // the user's file aside rather than replace it at the next save.
        if (!stored.isEmpty())
            plat::AtomicFile::keepAside(path);
        s.templates = fixedSlots();
        return;
    }

    ContactDataHook* contacts = ContactDataHook::instance();
    // A slot without a contact's picture gets its built-in one when the list is first used.
    for (const TemplateInfoPtr& slot : std::as_const(stored)) {
        // Three outcomes: a slot whose contact still exists takes its picture, an added slot (tid
        // above 0) whose contact is gone is dropped, and a fixed slot stays but loses its binding.
        if (slot->recordID < 1) {
            // unbound: the built-in picture
        } else if (const ABContactPtr contact = contacts->contactWithRecID(slot->recordID)) {
            slot->smallImg = contacts->image(contact);
        } else if (slot->tid > 0) {
            continue; // an added slot whose contact is gone
        } else {
            slot->recordID = 0; // its contact is gone
        }
        s.templates.append(slot);
    }
}

void LocalRecordManager::saveTemplateToDisk()
{
    const Store& s = store();
    if (!s.templatesLoaded)
        return;
    plat::UserDefaults::setValue(kMaxTidKey, s.maxTid);
    plat::UserDefaults::synchronize();
    QVariantList list;
    for (const TemplateInfoPtr& slot : s.templates)
        list.append(slot->toJson());
    writeFile(kTemplateFile, QVariantMap{{QStringLiteral("list"), list}});
}

// The live list with its pictures filled in. Changes made through it are stored only by
// saveTemplateToDisk.
QList<TemplateInfoPtr>& LocalRecordManager::getTemplateList()
{
    return templateStore().templates;
}

TemplateInfoPtr LocalRecordManager::createNewTemplate()
{
    return std::make_shared<TemplateInfo>();
}

TemplateInfoPtr LocalRecordManager::getTemplateWithID(int tid)
{
    for (const TemplateInfoPtr& slot : templateStore().templates) {
        if (slot->tid == tid)
            return slot;
    }
    return nullptr;
}

TemplateInfoPtr LocalRecordManager::getTemplateWithRecID(int recordID)
{
    for (const TemplateInfoPtr& slot : templateStore().templates) {
        // Unbound slots hold 0, so without the first test a lookup for 0 would return any unbound
        // slot as a match.
        if (slot->recordID > 0 && slot->recordID == recordID)
            return slot;
    }
    return nullptr;
}

bool LocalRecordManager::isExistsContactWithRecordID(int recordID)
{
    return getTemplateWithRecID(recordID) != nullptr;
}

bool LocalRecordManager::isExistsTemplateTitle(const QString& name)
{
    for (const TemplateInfoPtr& slot : templateStore().templates) {
        if (!slot->displayName.isNull() && slot->displayName == name)
            return true;
    }
    return false;
}

// Goes through templateStore so that the stored maximum is read before counting on. The new value
// is written out at once: after 4 it returns 5, and 5 is not given out again even if the slot is
// removed or the list is never saved.
int LocalRecordManager::getNextTid()
{
    Store& s = templateStore();
    ++s.maxTid;
    plat::UserDefaults::setValue(kMaxTidKey, s.maxTid);
    plat::UserDefaults::synchronize();
    return s.maxTid;
}

// Overwrites any tid the slot came with. The slot goes in before the last one: [.., -7, 3, -8]
// becomes [.., -7, 3, 4, -8]. Nothing but the tid counter is written here; the caller saves the
// list.
bool LocalRecordManager::doAddTemplate(const TemplateInfoPtr& slot)
{
    if (!slot)
        return false;
    Store& s = templateStore();
    slot->tid = getNextTid();
    if (s.templates.isEmpty())
        s.templates.append(slot);
    else
        s.templates.insert(s.templates.size() - 1, slot);
    s.friendsChanged = true;
    return true;
}

bool LocalRecordManager::doAddTemplateWithContact(const ABContactPtr& contact)
{
    if (!contact)
        return false;
    ContactDataHook* contacts = ContactDataHook::instance();
    const int recordID = contacts->recordID(contact);
    // A contact that already has a slot counts as success, so adding it twice gives one slot and
    // true both times.
    if (getTemplateWithRecID(recordID))
        return true;
    auto slot = createNewTemplate();
    slot->recordID = recordID;
    slot->displayName = contacts->displayName(contact);
    const QImage picture = contacts->image(contact);
    if (!picture.isNull())
        slot->smallImg = ImageUtil::captureImage_size(picture, QSize(kContactPictureSide, kContactPictureSide));
    doAddTemplate(slot);
    saveTemplateToDisk();
    return true;
}

// Raises the flag even when no slot matches, and leaves saving to the caller. The tid must not be
// -8: a saved list that does not end in that slot is replaced by the fixed ones at the next load.
void LocalRecordManager::doRmTemplateOnId(int tid)
{
    Store& s = templateStore();
    const TemplateInfoPtr slot = getTemplateWithID(tid);
    if (slot)
        s.templates.removeOne(slot);
    s.friendsChanged = true;
}

void LocalRecordManager::doClearContactOnTemplateWithRecordID(int recordID)
{
    const TemplateInfoPtr slot = getTemplateWithRecID(recordID);
    if (!slot)
        return;
    // Fixed slots have negative tids and keep their place without a contact; an added slot exists
    // only for its contact and goes with it.
    if (slot->tid <= 0) {
        unbind(*slot);
        return;
    }
    Store& s = templateStore();
    s.templates.removeOne(slot);
    s.friendsChanged = true;
}

void LocalRecordManager::doClearTemplateRecordIDOnContactChanged()
{
    Store& s = templateStore();
    ContactDataHook* contacts = ContactDataHook::instance();
    // Slots to drop are collected first and removed after the loop, because the list must not
    // change while it is being walked.
    QList<TemplateInfoPtr> gone;
    for (const TemplateInfoPtr& slot : std::as_const(s.templates)) {
        if (slot->recordID < 1) {
            slot->smallImg = builtinPicture(slot->iconPath);
        } else if (const ABContactPtr contact = contacts->contactWithRecID(slot->recordID)) {
            const QImage picture = contacts->image(contact);
            // A contact without a picture falls back to the slot's built-in one, which also
            // replaces a picture the contact had before. Display names are not refreshed here.
            slot->smallImg = picture.isNull()
                ? builtinPicture(slot->iconPath)
                : ImageUtil::captureImage_size(picture, QSize(kContactPictureSide, kContactPictureSide));
        } else if (slot->tid > 0) {
            gone.append(slot);
        } else {
            unbind(*slot);
        }
    }
    if (gone.isEmpty())
        return;
    s.friendsChanged = true;
    for (const TemplateInfoPtr& slot : std::as_const(gone))
        s.templates.removeOne(slot);
}

bool LocalRecordManager::hasReloadFriends()
{
    return store().friendsChanged;
}

void LocalRecordManager::setHasReloadFriends(bool changed)
{
    store().friendsChanged = changed;
}

// Drops unsaved changes along with the loaded flags and leaves the files alone, so the next access
// to each list reads from disk again.
void LocalRecordManager::resetForTesting()
{
    store() = Store();
}
