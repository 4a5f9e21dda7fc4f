#pragma once

#include "core/TrackInfo.h"
#include "playback/DelegateDictionary.h"
#include "playback/DownListDelegate.h"
#include "playback/DownUtilDelegate.h"

#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

// The process-wide download list: the user's current download (at most one
// entry), a batch queue for background caching, and the observers of the
// pages that wait for a download. Turns the downloader's reports into the
// current track's status and progress. Keeps its entry in "downlist.json".
// Main thread only.
class DownList : public QObject, public DownUtilDelegate
{
    Q_OBJECT
public:
    static inline const QString kFileName = QStringLiteral("downlist.json");

    static DownList* instance();

    void doAddDownItem(const TrackInfoPtr& track);
    // A non-empty list replaces the queue; then the queue's head is started.
    void doDownItems(const QList<TrackInfoPtr>& tracks = {});
    void clearAllDownTrks();
    void deleteTrackByID(qint64 trackID);

    void addDelegate_forMode(DownListDelegate* observer, const QString& key);
    void removeDelegateForMode(const QString& key);
    void delegateStateChange();
    void delegateAddDownTrack(const TrackInfoPtr& track);

    bool isDownload(const TrackInfoPtr& track) const;
    QString getTrackPath(const TrackInfoPtr& track) const;
    TrackInfoPtr getTrackAtID(qint64 trackID) const;
    bool exists(const TrackInfoPtr& track) const;
    bool isExists(qint64 trackID) const;
    int getIndexByTrack(const TrackInfoPtr& track) const;
    TrackInfoPtr getTrackAtIndex(int index) const;
    TrackInfoPtr getCurrentItem() const;
    TrackInfoPtr getNextItem() const;
    const QList<TrackInfoPtr>& getCurrentList() const { return m_list; }
    std::shared_ptr<QList<TrackInfoPtr>> getUserListIsRefresh(bool refresh);
    TrackInfoPtr currentTrack() const { return m_currentTrack; }
    int currentIndex() const { return m_currentIndex; }
    QList<TrackInfoPtr> batchQueue() const { return m_batch; }

    static QString filePath();
    bool saveToDisk();
    void loadByDisk();

    // Forgets everything (a fresh process, for tests).
    void resetForTesting();

    void downUtilDataDownloadStared() override;
    void downUtilDataDownloadPause() override;
    void downUtilDataDownloadFinished() override;
    void downUtilDataDownloadFailed(const QString& message) override;
    void downUtilDataReceiveingData_total(double receivedKB, double totalKB) override;

private:
    DownList();
    bool reportIsCurrent() const;
    void tellObservers(const std::function<void(DownListDelegate*)>& tell);
    void advanceQueue();

    QList<TrackInfoPtr> m_list;
    qint32 m_currentIndex = 0;
    TrackInfoPtr m_currentTrack;
    std::unique_ptr<DelegateDictionary> m_observers;
    QList<TrackInfoPtr> m_batch;
    std::shared_ptr<QList<TrackInfoPtr>> m_userList = std::make_shared<QList<TrackInfoPtr>>();
};
