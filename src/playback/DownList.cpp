/*
 * Holds the user's download list and a separate batch, both served by the one downloader,
 * DownUtil. doAddDownItem and doDownItems start a transfer; the downloader's reports come back
 * through the downUtil methods, which change the current track only when reportIsCurrent finds the
 * report is about it, and then tell the observers. A finished transfer also moves the batch on.
 * The list is written by the saver registered in the constructor, and loadByDisk reads it back and
 * matches its statuses with the files found.
 */
#include "playback/DownList.h"

#include "core/DownUtilHook.h"
#include "core/Global.h"
#include "core/ShellHooks.h"
#include "core/StateSavers.h"
#include "platform/AtomicFile.h"
#include "platform/Delivery.h"
#include "platform/PropertyList.h"
#include "platform/UserDefaults.h"
#include "playback/DownUtil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

const QString kDownloadEvent = QStringLiteral("铃声下载");

void trackDownloadEvent(const QString& action)
{
    Global::trackEvent_action_label(kDownloadEvent, action, Global::getCurrentSetupCategoryName());
}

// What the core services (the local record store, the base page) and the
// cell menu ask of the downloads.
class DownListHook : public DownUtilHook
{
public:
    void deleteDownTrack(const TrackInfoPtr& track) override { DownUtil::instance()->deleteDownTrack(track); }
    QString getTrackPath(const TrackInfoPtr& track) override { return DownList::instance()->getTrackPath(track); }
    void doCancelDownload() override { DownUtil::instance()->doCancelDownload(); }
};

} // namespace

DownList::DownList()
{
    DownUtil::instance()->setDelegate(this);
    static DownListHook hook;
    DownUtilHook::setInstance(&hook);
    StateSavers::setSaver(StateSavers::Store::DownList, [this] { saveToDisk(); });
}

DownList* DownList::instance()
{
    // Never deleted here: the saver registered in the constructor holds a plain pointer to the
    // object.
    static DownList* shared = new DownList;
    return shared;
}

void DownList::resetForTesting()
{
    DownUtil::instance()->doCancelDownload();
    DownUtil::instance()->setDelegate(this);
    m_list.clear();
    m_currentIndex = 0;
    m_currentTrack.reset();
    m_observers.reset();
    m_batch.clear();
    m_userList = std::make_shared<QList<TrackInfoPtr>>();
}

// ---------------------------------------------------------------- starting

void DownList::doAddDownItem(const TrackInfoPtr& track)
{
    if (!track)
        return;
    trackDownloadEvent(QStringLiteral("开始"));
    m_list.clear();
    track->downloadStatus = TrackInfo::DownQueued;
    track->puid = Global::getCurrentPUID();
    m_list.append(track);
    // Set before the start, because reportIsCurrent compares the downloader's track with this
    // object and would otherwise drop the reports.
    m_currentTrack = track;
    track->downloadStatus = TrackInfo::DownLoading;
    DownUtil::instance()->doStartDownload(track);
}

void DownList::doDownItems(const QList<TrackInfoPtr>& tracks)
{
    // An empty argument leaves the batch alone and starts its head, which is how advanceQueue goes
    // on. The downloader runs one transfer at a time, so a start here replaces the one it was busy
    // with.
    if (!tracks.isEmpty())
        m_batch = tracks;
    if (!m_batch.isEmpty())
        DownUtil::instance()->doStartDownload(m_batch.first());
}

void DownList::advanceQueue()
{
    if (m_batch.isEmpty())
        return;
    // The head stays in the batch while it loads. With A, B, C waiting, the end of A leaves B, C
    // and starts B; the end of C leaves nothing to start.
    m_batch.removeFirst();
    doDownItems();
}

void DownList::clearAllDownTrks()
{
    // Comes before the check for an empty list, so that a batch transfer is stopped as well; the
    // batch itself keeps its tracks.
    DownUtil::instance()->doCancelDownload();
    if (m_list.isEmpty())
        return;
    trackDownloadEvent(QStringLiteral("取消"));
    m_currentTrack.reset();
    m_currentIndex = 0;
    m_list.clear();
}

void DownList::deleteTrackByID(qint64 trackID)
{
    const int index = getIndexByTrack(getTrackAtID(trackID));
    if (index < 0)
        return;
    // This copy of the pointer keeps the entry alive through the steps below. Observers are told
    // while it is still in the list, marked as removed. The removal at the end goes by the entry
    // and not by the index, since an observer may have changed the list meanwhile.
    const TrackInfoPtr entry = m_list.at(index);
    entry->downloadStatus = TrackInfo::DownRemoved;
    delegateStateChange();
    if (m_currentTrack && m_currentTrack->trkID == trackID) {
        m_currentTrack.reset();
        m_currentIndex = 0;
    }
    DownUtil::instance()->deleteDownTrack(entry);
    m_list.removeOne(entry);
}

// ---------------------------------------------------------------- observers

void DownList::addDelegate_forMode(DownListDelegate* observer, const QString& key)
{
    if (!m_observers)
        m_observers = std::make_unique<DelegateDictionary>();
    m_observers->setObject_forKey(observer, key);
}

void DownList::removeDelegateForMode(const QString& key)
{
    if (m_observers)
        m_observers->removeObjectForKey(key);
}

void DownList::tellObservers(const std::function<void(DownListDelegate*)>& tell)
{
    if (!m_observers)
        return;
    // Each hears as its own object: an observer of a page, as that page's step.
    m_observers->forEach<DownListDelegate>([&](DownListDelegate* observer) {
        plat::Delivery::deliver(dynamic_cast<QObject*>(observer), [&] { tell(observer); });
    });
}

void DownList::delegateStateChange()
{
    // Copies, so that the observers all get the same list and track even if one of them starts or
    // deletes a download.
    const QList<TrackInfoPtr> list = m_list;
    const TrackInfoPtr current = m_currentTrack;
    tellObservers([&](DownListDelegate* observer) { observer->downList_stateChange(list, current); });
    // The first finished download of an installation: the help is due once.
    if (m_currentTrack && m_currentTrack->downloadStatus == TrackInfo::DownFinished &&
        !plat::UserDefaults::contains(Global::kShowHelpViewKey)) {
        plat::UserDefaults::setValue(Global::kShowHelpViewKey, QStringLiteral("1"));
        plat::UserDefaults::synchronize();
    }
}

void DownList::delegateAddDownTrack(const TrackInfoPtr& track)
{
    tellObservers([&](DownListDelegate* observer) { observer->downList_addDownTrack(m_list, track); });
}

// ---------------------------------------------------------------- queries

QString DownList::getTrackPath(const TrackInfoPtr& track) const
{
    return DownUtil::getTrkFilePath(track);
}

bool DownList::isDownload(const TrackInfoPtr& track) const
{
    if (!track)
        return false;
    if (!track->targetFilePath.isEmpty())
        return QFileInfo::exists(track->targetFilePath);
    const QString path = getTrackPath(track);
    if (path.isEmpty())
        return false;
    // This query can delete: with a trkSize of 5000 and a file of 4000 bytes, the file is removed
    // and the answer is false. With a trkSize of 0 there is nothing to compare, and the file
    // counts as it is.
    const QFileInfo file(path);
    // A file of another size than the finished download reported is broken.
    if (file.exists() && track->trkSize != 0 && qint64(track->trkSize) != file.size())
        QFile::remove(path);
    return QFileInfo::exists(path);
}

TrackInfoPtr DownList::getTrackAtID(qint64 trackID) const
{
    for (const TrackInfoPtr& entry : m_list)
        if (entry->trkID == trackID)
            return entry;
    return {};
}

bool DownList::exists(const TrackInfoPtr& track) const
{
    return track && isExists(track->trkID);
}

bool DownList::isExists(qint64 trackID) const
{
    return bool(getTrackAtID(trackID));
}

int DownList::getIndexByTrack(const TrackInfoPtr& track) const
{
    if (!track)
        return -1;
    // Compares IDs, not objects, so another object for the same track finds the entry too.
    for (int i = 0; i < m_list.size(); ++i)
        if (m_list.at(i)->trkID == track->trkID)
            return i;
    return -1;
}

TrackInfoPtr DownList::getTrackAtIndex(int index) const
{
    return index >= 0 && index < m_list.size() ? m_list.at(index) : TrackInfoPtr();
}

TrackInfoPtr DownList::getCurrentItem() const
{
    // Goes by the index, which loadByDisk restores, and not by m_currentTrack, which it leaves
    // alone.
    return getTrackAtIndex(m_currentIndex);
}

TrackInfoPtr DownList::getNextItem() const
{
    for (const TrackInfoPtr& entry : m_list)
        if (entry->downloadStatus == TrackInfo::DownQueued)
            return entry;
    return {};
}

std::shared_ptr<QList<TrackInfoPtr>> DownList::getUserListIsRefresh(bool refresh)
{
    if (refresh) {
        // A new list each time, so whoever holds the earlier one sees no change. With user 7
        // current, entries of puid 0 and 7 are taken and one of puid 9 is left out. Without
        // refresh the list built last is returned.
        m_userList = std::make_shared<QList<TrackInfoPtr>>();
        const int puid = Global::getCurrentPUID();
        for (const TrackInfoPtr& entry : m_list)
            if (entry->puid == 0 || entry->puid == puid)
                m_userList->append(entry);
    }
    return m_userList;
}

// ---------------------------------------------------------------- downloader reports

bool DownList::reportIsCurrent() const
{
    // Batch transfers use the same downloader, so its track must be the very object of the current
    // download; reports about another object leave the user's entry alone.
    return m_currentTrack && DownUtil::instance()->track() == m_currentTrack;
}

void DownList::downUtilDataDownloadStared()
{
    if (!reportIsCurrent())
        return;
    m_currentTrack->downloadStatus = TrackInfo::DownLoading;
    delegateStateChange();
}

void DownList::downUtilDataDownloadPause()
{
    if (!reportIsCurrent())
        return;
    m_currentTrack->downloadStatus = TrackInfo::DownPaused;
    delegateStateChange();
}

void DownList::downUtilDataReceiveingData_total(double receivedKB, double totalKB)
{
    // A total of zero would spoil the division below. Otherwise 512 of 2048 KB gives a progress of
    // 0.25.
    if (!reportIsCurrent() || totalKB < 0.0001)
        return;
    m_currentTrack->downloadStatus = TrackInfo::DownLoading;
    m_currentTrack->downloadProgress = float(receivedKB / totalKB);
    delegateStateChange();
}

void DownList::downUtilDataDownloadFinished()
{
    trackDownloadEvent(QStringLiteral("成功"));
    if (reportIsCurrent()) {
        m_currentTrack->downloadStatus = TrackInfo::DownFinished;
        // Set before the observers hear of it: isDownload compares this with the size of the file
        // on disk.
        m_currentTrack->trkSize = float(DownUtil::instance()->totalSize());
        delegateStateChange();
    }
    // Last, because starting the next transfer changes the downloader's track and sets its total
    // size to 0, and both are read above.
    advanceQueue();
}

void DownList::downUtilDataDownloadFailed(const QString& message)
{
    trackDownloadEvent(QStringLiteral("失败"));
    // Decided once, before the notice, so that the new status and the report to the observers go
    // together.
    const bool current = reportIsCurrent();
    if (current)
        m_currentTrack->downloadStatus = TrackInfo::DownFailed;
    // No message: whoever failed has told the user already.
    if (!message.isEmpty())
        ShellHooks::instance()->showLoading_noticeDetail_autoHidde(false, message, true);
    if (current)
        delegateStateChange();
}

// ---------------------------------------------------------------- persistence

QString DownList::filePath()
{
    return Global::getLocalFolder() + u'/' + kFileName;
}

bool DownList::saveToDisk()
{
    QDir().mkpath(Global::getLocalFolder());
    QVariantList records;
    for (const TrackInfoPtr& entry : m_list) {
        // A transfer does not outlive the process, so a loading entry is stored as paused.
        if (entry->downloadStatus == TrackInfo::DownLoading)
            entry->downloadStatus = TrackInfo::DownPaused;
        records.append(entry->toRingJson());
    }
    const QVariantMap file{{QStringLiteral("list"), records},
                           {QStringLiteral("currentIndex"), QString::number(m_currentIndex)}};
    return plat::PropertyList::writeFile(filePath(), file);
}

void DownList::loadByDisk()
{
    QDir().mkpath(Global::getLocalFolder());
    const QString path = filePath();
    const QVariant stored = TrackInfo::readRingStoreFile(path);
    const QVariant list = stored.toMap().value(QStringLiteral("list"));
    if (stored.typeId() != QMetaType::QVariantMap || (list.isValid() && list.typeId() != QMetaType::QVariantList)) {
        // Keep what could not be read instead of overwriting it later.
        if (QFileInfo::exists(path))
            plat::AtomicFile::keepAside(path);
        m_list.clear();
        return;
    }
    const QVariantMap file = stored.toMap();
    // Missing or unreadable text gives 0; getTrackAtIndex catches an index outside the list.
    m_currentIndex = file.value(QStringLiteral("currentIndex")).toString().toInt();
    m_list = TrackInfo::getListRingJson(list, TrackInfo::Source::Store);
    // The stored statuses may be out of date, so they are corrected by the files that exist.
    DownUtil::removeTrackCache(m_list);
}
