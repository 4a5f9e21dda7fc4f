#pragma once

#include "core/TrackInfo.h"
#include "playback/PlayListDelegate.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantMap>

// A persisted play list: the tracks in list order (the sequence, at most one
// entry per trkID) and the same records in a shuffled order, a current
// position, a play mode and the owner's bookkeeping. Kept in "playlist.json".
//
// currentIndex is a position in getTracks(), the order of the play mode, so
// the current track stays the same record whichever order is in use.
// Main thread only.
class PlayList : public QObject
{
    Q_OBJECT
public:
    static inline const QString kFileName = QStringLiteral("playlist.json");
    static constexpr qint32 kShuffled = 2;
    static constexpr int kNotListed = -10;

    static PlayList* instance();

    void setDelegate(PlayListDelegate* delegate) { m_delegate = delegate; }
    PlayListDelegate* delegate() const { return m_delegate.get(); }

    // --- changing the tracks
    void appendTrack(const TrackInfoPtr& track);
    // One notice for all; with play, the first track appended becomes current
    // and plays.
    void appendTracks_isPlay(const QList<TrackInfoPtr>& tracks, bool play);
    // Outside shuffle mode the track goes just before the last one and
    // becomes current.
    void insertTrack(const TrackInfoPtr& track);
    // The track goes first; with play it becomes current and plays.
    void insertTrack_isPlay(const TrackInfoPtr& track, bool play);
    void insertTracks(const QList<TrackInfoPtr>& tracks);
    // Fills the list anew from the owner's list listMode / objID; the track
    // at playIndex becomes current.
    void insertTracks_listID_objID_playIndex(const QList<TrackInfoPtr>& tracks, qint32 listMode, qint32 objID,
                                             qint32 playIndex);
    // Puts the track in place of the current one.
    void replaceTrk(const TrackInfoPtr& track);
    void removeTrackArray(const QList<TrackInfoPtr>& tracks);
    void tryMoveTrk(const TrackInfoPtr& track);
    void clear();
    void removeRandomTrack() {}
    void importIPodTracks() {}

    // --- reading
    QList<TrackInfoPtr> getTracks() const;
    const QList<TrackInfoPtr>& getTracksOfSequence() const { return m_sequence; }
    int getTracksCount() const { return int(m_sequence.size()); }
    TrackInfoPtr getTrackAtIndex(int index) const;
    TrackInfoPtr getNext(int n) const;
    TrackInfoPtr getPrav(int n) const;
    // A current position just past the end wraps to the first track.
    TrackInfoPtr getCurrent();
    bool existTrack(const TrackInfoPtr& track) const;
    // Position in the sequence, kNotListed when absent.
    int trackIndex(const TrackInfoPtr& track) const;
    TrackInfoPtr getTrack(qint64 trkID) const;
    // -1 when absent and for identifiers of 0 or less.
    static int indexOf_trkID(const QList<TrackInfoPtr>& list, qint64 trkID);

    // --- moving
    void goNext();
    void goPrev();
    void setPlayMode(qint32 mode);
    void setListMode(qint32 mode) { m_listMode = mode; }
    qint32 playMode() const { return m_playMode; }
    qint32 listMode() const { return m_listMode; }
    qint32 currentIndex() const { return m_currentIndex; }

    // --- chapters: chapter numbers by decimal track number
    void setDictionary_cId(const QVariant& object, const QString& key);
    const QVariantMap& chapterDic() const { return m_chapters; }
    qint32 trkTochapter(qint64 number) const;

    // --- the owner's flags and counters
    // Whether the guide picture was shown already.
    bool hasGuide() const { return m_guide == 1; }
    void noGuide() { m_guide = 1; }
    qint32 newTagSuffix() const { return m_tagSuffix; }
    void setTagSuffix() { ++m_tagSuffix; }
    qint32 objID() const { return m_objID; }
    bool is3G() const { return m_3G; }
    void set3G(bool on) { m_3G = on; }
    bool isWifi() const { return m_wifi; }
    void setWifi(bool on) { m_wifi = on; }

    // --- persistence
    static QString filePath();
    void loadLocalData();
    bool saveLocalData();

    // Forgets everything (a fresh process, for tests).
    void resetForTesting();

private:
    PlayList() = default;

    // Inserts the record into the shuffled order; answers its position.
    int doAddRandomTrack(const TrackInfoPtr& track);
    void addRandomTrack(const TrackInfoPtr& track);
    void rebuildShuffled();
    // Takes the entry with the track's trkID out of both orders, keeping the
    // current track current; answers the entry taken, empty when not listed.
    TrackInfoPtr takeTrack(const TrackInfoPtr& track);
    // Makes a listed record current in the order of the play mode.
    void setCurrentTrack(const TrackInfoPtr& track);
    // Appends without a notice; answers how many were new.
    int appendAll(const QList<TrackInfoPtr>& tracks);
    void notifyChange();

    QList<TrackInfoPtr> m_sequence;
    QList<TrackInfoPtr> m_shuffled;
    qint32 m_currentIndex = 0;
    qint32 m_playMode = 0;
    qint32 m_listMode = 0;
    qint32 m_objID = 0;
    qint32 m_guide = 0;
    bool m_3G = false;
    bool m_wifi = false;
    bool m_loading = false;
    bool m_locked = false;
    QVariantMap m_chapters;
    qint32 m_tagSuffix = 0;
    ReceiverGuard::Ref<PlayListDelegate> m_delegate;
};
