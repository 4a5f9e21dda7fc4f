/*
 * Keeps one set of records in two orders, the sequence and a shuffled one, and tracks the current
 * place with a single index into whichever order the play mode selects. Additions go through
 * addRandomTrack and removals through takeTrack, so the two orders stay in step and the index is
 * adjusted along the way. Public changes gather their edits and then send the delegate one notice;
 * the calls that append or insert with play start playback only after it. Only the sequence is
 * saved, with the index translated to it, and loading appends the records before the stored mode
 * is applied.
 */
#include "playback/PlayList.h"

#include "core/Global.h"
#include "core/RecordValue.h"
#include "platform/AtomicFile.h"
#include "platform/PropertyList.h"
#include "playback/PlayUtil.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QtDebug>

namespace {

// Keys of the stored dictionary, shared by loadLocalData and saveLocalData. Renaming one loses
// that value from files already saved.
const QString kListKey = QStringLiteral("list");
const QString kIndexKey = QStringLiteral("idx");
const QString kModeKey = QStringLiteral("mod");
const QString kGuideKey = QStringLiteral("guide");
const QString k3GKey = QStringLiteral("3g");
const QString kWifiKey = QStringLiteral("wifi");
const QString kSuffixKey = QStringLiteral("suffix");

// Records without an identifier (local files) are matched as records.
int positionOf(const QList<TrackInfoPtr>& list, const TrackInfoPtr& track)
{
    if (!track)
        return -1;
    return track->trkID > 0 ? PlayList::indexOf_trkID(list, track->trkID) : int(list.indexOf(track));
}

// The stored dictionary; a file that cannot be read, or whose "list" is no
// list, is kept aside so that nothing written later replaces it.
QVariantMap readStore(const QString& path, bool* readable)
{
    const QVariant stored = plat::PropertyList::readFile(path);
    const QVariant list = stored.toMap().value(kListKey);
    *readable = stored.typeId() == QMetaType::QVariantMap &&
                (!list.isValid() || list.typeId() == QMetaType::QVariantList);
    // A missing file also counts as not readable, but there is nothing to keep aside then, so a
    // first start gives no warning.
    if (!*readable && QFileInfo::exists(path)) {
        qWarning() << "PlayList: unreadable" << path << "kept aside";
        plat::AtomicFile::keepAside(path);
    }
    return stored.toMap();
}

} // namespace

PlayList* PlayList::instance()
{
    static PlayList* shared = new PlayList;
    return shared;
}

// Resets the members in memory only: the stored file stays and no notice is sent.
void PlayList::resetForTesting()
{
    m_sequence.clear();
    m_shuffled.clear();
    m_currentIndex = 0;
    m_playMode = 0;
    m_listMode = 0;
    m_objID = 0;
    m_guide = 0;
    m_3G = false;
    m_wifi = false;
    m_loading = false;
    m_locked = false;
    m_chapters.clear();
    m_tagSuffix = 0;
    m_delegate.clear();
}

void PlayList::notifyChange()
{
    if (PlayListDelegate* delegate = m_delegate.get())
        delegate->OnPlaylistChange();
}

// ---------------------------------------------------------------- shuffled order

int PlayList::doAddRandomTrack(const TrackInfoPtr& track)
{
    // With two or more records the draw runs from 0 to n - 2, and 1 is turned into 0. With 5
    // records it gives 0 to 3, so the new one lands at 0, 2 or 3. A second record draws 1 and so
    // goes in front of the first.
    const int n = int(m_shuffled.size());
    int position = n >= 2 ? int(QRandomGenerator::global()->bounded(quint32(n - 1))) : n;
    if (position == 1)
        position = 0;
    m_shuffled.insert(position, track);
    return position;
}

void PlayList::addRandomTrack(const TrackInfoPtr& track)
{
    // The index counts in the shuffled order only in shuffle mode, so only then may a change to
    // that order move it. While loading, the stored index is applied later, so nothing is
    // followed.
    const bool follow = !m_loading && m_playMode == kShuffled;
    const int listed = positionOf(m_shuffled, track);
    if (listed >= 0) {
        if (follow)
            m_currentIndex = listed;
        return;
    }
    const int position = doAddRandomTrack(track);
    if (m_currentIndex < 0)
        m_currentIndex = 0;
    if (follow && position < m_currentIndex)
        m_currentIndex = position;
}

void PlayList::rebuildShuffled()
{
    // Calls doAddRandomTrack directly, because addRandomTrack would move the current index, which
    // goNext and goPrev have just set.
    m_shuffled.clear();
    for (const TrackInfoPtr& track : std::as_const(m_sequence))
        doAddRandomTrack(track);
}

// ---------------------------------------------------------------- changing the tracks

TrackInfoPtr PlayList::takeTrack(const TrackInfoPtr& track)
{
    const int index = positionOf(m_sequence, track);
    if (index < 0)
        return {};
    // The entry may be another record with the same trkID, so the listed one is used from here on.
    // Its place in the active order has to be read before either list is changed.
    const TrackInfoPtr entry = m_sequence.at(index);
    const int position = int(getTracks().indexOf(entry));
    m_sequence.removeAt(index);
    // Both orders hold the same records: a track gone from the list must not
    // stay playable in shuffle mode.
    m_shuffled.removeOne(entry);
    // Removing place 1 while 3 is current makes the index 2, still the same record. When the
    // current entry itself goes, the index stays and so points at its successor, or just past the
    // end, which getCurrent wraps.
    if (position >= 0 && position < m_currentIndex)
        --m_currentIndex;
    return entry;
}

void PlayList::setCurrentTrack(const TrackInfoPtr& track)
{
    m_currentIndex = int(getTracks().indexOf(track));
}

int PlayList::appendAll(const QList<TrackInfoPtr>& tracks)
{
    const qsizetype before = m_sequence.size();
    // The lock keeps appendTrack from sending a notice per track. The former value is restored
    // instead of false, so a lock already held survives this call.
    const bool wasLocked = m_locked;
    m_locked = true;
    for (const TrackInfoPtr& track : tracks)
        appendTrack(track);
    m_locked = wasLocked;
    // The growth of the list leaves out null tracks and those already listed.
    return int(m_sequence.size() - before);
}

void PlayList::appendTrack(const TrackInfoPtr& track)
{
    if (!track || positionOf(m_sequence, track) >= 0)
        return;
    m_sequence.append(track);
    addRandomTrack(track);
    if (!m_locked)
        notifyChange();
}

void PlayList::appendTracks_isPlay(const QList<TrackInfoPtr>& tracks, bool play)
{
    // New tracks go to the end, so the old count is the position of the first one appended. If all
    // were listed already, nothing plays, though the notice is still sent.
    const int before = getTracksCount();
    const bool appended = appendAll(tracks) > 0;
    const bool starts = play && appended;
    if (starts)
        setCurrentTrack(m_sequence.at(before));
    notifyChange();
    if (starts)
        PlayUtil::play_url_data(m_sequence.at(before));
}

void PlayList::insertTrack(const TrackInfoPtr& track)
{
    if (!track)
        return;
    // An entry already listed is taken out first, so the count used for the position no longer
    // includes it. Inserting x into a, b, c gives index 2 and the order a, b, x, c; an empty list
    // gives index 0.
    if (m_playMode != kShuffled) {
        takeTrack(track);
        m_currentIndex = std::max(0, getTracksCount() - 1);
        m_sequence.insert(m_currentIndex, track);
    } else if (positionOf(m_sequence, track) < 0) {
        m_sequence.append(track);
    }
    addRandomTrack(track);
    notifyChange();
}

void PlayList::insertTrack_isPlay(const TrackInfoPtr& track, bool play)
{
    if (!track)
        return;
    takeTrack(track);
    // The current entry moves down with the others.
    if (m_playMode != kShuffled && m_currentIndex >= 0 && m_currentIndex < getTracksCount())
        ++m_currentIndex;
    // In shuffle mode the index was left alone above, since prepending to the sequence does not
    // shift the shuffled order.
    m_sequence.prepend(track);
    addRandomTrack(track);
    if (play)
        setCurrentTrack(track);
    notifyChange();
    if (play)
        PlayUtil::play_url_data(track);
}

void PlayList::insertTracks(const QList<TrackInfoPtr>& tracks)
{
    // Tracks already listed are taken out first, otherwise appendAll would skip them and they
    // would keep their old places. The reversed copy makes a, b, c end the list as c, b, a.
    for (const TrackInfoPtr& track : tracks)
        takeTrack(track);
    appendAll(QList<TrackInfoPtr>(tracks.crbegin(), tracks.crend()));
    notifyChange();
}

void PlayList::insertTracks_listID_objID_playIndex(const QList<TrackInfoPtr>& tracks, qint32 listMode, qint32 objID,
                                                   qint32 playIndex)
{
    m_sequence.clear();
    m_shuffled.clear();
    m_listMode = listMode;
    m_objID = objID;
    m_currentIndex = playIndex;
    appendAll(tracks);
    // addRandomTrack turns a negative index into 0, so the requested value is set again here. In
    // shuffle mode playIndex still means a place in the sequence, so the record found there is
    // looked up in the shuffled order.
    if (m_playMode != kShuffled)
        m_currentIndex = playIndex;
    else if (playIndex >= 0 && playIndex < getTracksCount())
        setCurrentTrack(m_sequence.at(playIndex));
    notifyChange();
}

void PlayList::replaceTrk(const TrackInfoPtr& track)
{
    const TrackInfoPtr current = getTrackAtIndex(m_currentIndex);
    if (!track || !current)
        return;
    // One entry per trkID: a track listed elsewhere is not put in twice.
    const int listed = positionOf(m_sequence, track);
    if (listed >= 0 && m_sequence.at(listed) != current)
        return;
    // Both orders are changed at the record's own place, so the current index stays valid. A new
    // record with the current track's trkID is accepted too.
    m_sequence[m_sequence.indexOf(current)] = track;
    m_shuffled[m_shuffled.indexOf(current)] = track;
    notifyChange();
}

void PlayList::removeTrackArray(const QList<TrackInfoPtr>& tracks)
{
    bool changed = false;
    for (const TrackInfoPtr& track : tracks) {
        // Read before takeTrack, which may shift the index or leave it on another record.
        const TrackInfoPtr current = getTrackAtIndex(m_currentIndex);
        const TrackInfoPtr taken = takeTrack(track);
        if (!taken)
            continue;
        changed = true;
        if (m_sequence.isEmpty()) {
            m_currentIndex = 0;
            PlayUtil::stop();
            m_objID = -1;
            break;
        }
        if (taken == current) {
            PlayUtil::stop();
            // The index now points at the track that followed the removed one. After the last of
            // three is removed, index 2 equals the count of 2 and getCurrent wraps to the first.
            if (const TrackInfoPtr next = getCurrent())
                PlayUtil::play_url_data(next);
        }
    }
    if (changed)
        notifyChange();
}

// Takes the track out without touching playback, unlike removeTrackArray.
void PlayList::tryMoveTrk(const TrackInfoPtr& track)
{
    if (takeTrack(track))
        notifyChange();
}

void PlayList::clear()
{
    if (m_sequence.isEmpty() && m_shuffled.isEmpty())
        return;
    m_sequence.clear();
    m_shuffled.clear();
    m_currentIndex = 0;
    notifyChange();
}

// ---------------------------------------------------------------- reading

QList<TrackInfoPtr> PlayList::getTracks() const
{
    return m_playMode == kShuffled ? m_shuffled : m_sequence;
}

TrackInfoPtr PlayList::getTrackAtIndex(int index) const
{
    const QList<TrackInfoPtr>& tracks = m_playMode == kShuffled ? m_shuffled : m_sequence;
    return index >= 0 && index < tracks.size() ? tracks.at(index) : TrackInfoPtr();
}

// Does not wrap: past either end the answer is empty.
TrackInfoPtr PlayList::getNext(int n) const
{
    return getTrackAtIndex(m_currentIndex + n);
}

TrackInfoPtr PlayList::getPrav(int n) const
{
    return getTrackAtIndex(m_currentIndex - n);
}

TrackInfoPtr PlayList::getCurrent()
{
    const int count = getTracksCount();
    if (count == 0 || m_currentIndex < 0 || m_currentIndex > count)
        return {};
    // Not const because the wrapped index is stored, not just used for this answer.
    if (m_currentIndex == count)
        m_currentIndex = 0;
    return getTrackAtIndex(m_currentIndex);
}

bool PlayList::existTrack(const TrackInfoPtr& track) const
{
    return positionOf(m_sequence, track) >= 0;
}

int PlayList::trackIndex(const TrackInfoPtr& track) const
{
    const int index = positionOf(m_sequence, track);
    return index >= 0 ? index : kNotListed;
}

TrackInfoPtr PlayList::getTrack(qint64 trkID) const
{
    const int index = indexOf_trkID(m_sequence, trkID);
    return index >= 0 ? m_sequence.at(index) : TrackInfoPtr();
}

int PlayList::indexOf_trkID(const QList<TrackInfoPtr>& list, qint64 trkID)
{
    // Several records may lack an identifier, so a match on 0 could give the wrong one; positionOf
    // compares such records themselves.
    if (trkID <= 0)
        return -1;
    for (int i = 0; i < list.size(); ++i)
        if (list.at(i) && list.at(i)->trkID == trkID)
            return i;
    return -1;
}

// ---------------------------------------------------------------- moving

void PlayList::goNext()
{
    ++m_currentIndex;
    if (m_currentIndex >= getTracksCount()) {
        m_currentIndex = 0;
        // Each wrap starts a new round in a fresh shuffled order. The index is a plain position,
        // so it then selects whatever record lands there.
        if (m_playMode == kShuffled)
            rebuildShuffled();
    }
}

void PlayList::goPrev()
{
    --m_currentIndex;
    if (m_currentIndex < 0) {
        // An empty list would give -1 here, so the index is held at 0.
        m_currentIndex = std::max(0, getTracksCount() - 1);
        if (m_playMode == kShuffled)
            rebuildShuffled();
    }
}

void PlayList::setPlayMode(qint32 mode)
{
    if (mode == m_playMode)
        return;
    // Must be read before the mode changes, as the index counts in the old order. The same record
    // is then found in the new one: place 1 of the sequence may become place 4 of the shuffled
    // order.
    const TrackInfoPtr current = getCurrent();
    m_playMode = mode;
    if (current)
        setCurrentTrack(current);
}

// ---------------------------------------------------------------- chapters

void PlayList::setDictionary_cId(const QVariant& object, const QString& key)
{
    m_chapters.insert(key, object);
}

// Answers 0 for a track number with no entry or with a value that is no number.
qint32 PlayList::trkTochapter(qint64 number) const
{
    return RecordValue::toInt32(m_chapters.value(QString::number(number))).value_or(0);
}

// ---------------------------------------------------------------- persistence

QString PlayList::filePath()
{
    return Global::getLocalFolder() + u'/' + kFileName;
}

void PlayList::loadLocalData()
{
    bool readable = false;
    const QVariantMap file = readStore(filePath(), &readable);
    if (!readable)
        return;
    m_loading = true;
    QString error;
    const bool appended = appendAll(TrackInfo::getListRingJson(file.value(kListKey), TrackInfo::Source::Store, &error)) > 0;
    if (!error.isEmpty())
        qWarning() << "PlayList:" << kFileName << error;
    // "idx" is a position in the sequence: the shuffled order is not stored.
    m_playMode = 0;
    // The index must be read while the mode is 0, so that setPlayMode can find the record in the
    // sequence and move the index to its shuffled place.
    RecordValue::readInt32(file, kIndexKey, m_currentIndex);
    setPlayMode(RecordValue::toInt32(file.value(kModeKey)).value_or(0));
    RecordValue::readInt32(file, kSuffixKey, m_tagSuffix);
    RecordValue::readInt32(file, kGuideKey, m_guide);
    RecordValue::readBool(file, k3GKey, m_3G);
    RecordValue::readBool(file, kWifiKey, m_wifi);
    m_loading = false;
    if (appended)
        notifyChange();
}

bool PlayList::saveLocalData()
{
    QDir().mkpath(Global::getLocalFolder());
    bool readable = false;
    // Called only to keep an unreadable file aside before the write below replaces it; the result
    // is not used.
    readStore(filePath(), &readable);
    QVariantList records;
    for (const TrackInfoPtr& track : std::as_const(m_sequence))
        records.append(track->toRingJson());
    // The current track's place in the sequence, so it survives a restart in
    // shuffle mode too.
    const TrackInfoPtr current = getTrackAtIndex(m_currentIndex);
    // If the fifth track of the sequence plays from shuffled place 0, 4 is stored. With no current
    // track the raw index is kept.
    const qint32 index = current ? qint32(m_sequence.indexOf(current)) : m_currentIndex;
    const QVariantMap file{{kListKey, records},     {kIndexKey, index},      {kModeKey, m_playMode},
                           {kGuideKey, m_guide},    {k3GKey, m_3G},          {kWifiKey, m_wifi},
                           {kSuffixKey, m_tagSuffix}};
    return plat::PropertyList::writeFile(filePath(), file);
}
