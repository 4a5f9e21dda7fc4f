#pragma once

#include "core/TrackInfo.h"
#include "playback/DownUtilDelegate.h"

#include <QByteArray>
#include <QFile>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>

class QNetworkReply;
class TrackUrlManager;

// Downloads one tone file at a time into the download folder and reports to
// its delegate (the download list). Each piece goes into a temporary file
// beside the tone as it arrives; only a complete transfer is flushed and
// renamed onto the tone's name, so a failed or killed transfer never leaves
// half a tone. Also names the downloads and offers the file services built
// on that naming. Main thread only.
class DownUtil : public QObject
{
    Q_OBJECT
public:
    // Bytes a reply may announce or deliver: the tones are a few hundred KB.
    static constexpr qint64 kMaxDownloadBytes = 64 * 1024 * 1024;

    static DownUtil* instance();

    void setDelegate(DownUtilDelegate* delegate) { m_delegate = delegate; }
    DownUtilDelegate* delegate() const { return m_delegate.get(); }

    // Starts a transfer of the track, cancelling the running one.
    void doStartDownload(const TrackInfoPtr& track);
    // Cancels the running transfer (and its address lookup) silently.
    void doCancelDownload();
    // Cancels the track's transfer when it runs, then deletes its file.
    void deleteDownTrack(const TrackInfoPtr& track);

    TrackInfoPtr track() const { return m_track; }
    qint32 curPgrVal() const { return m_curPgrVal; }
    qint32 totalSize() const { return m_totalSize; }
    bool isTransferring() const { return !m_connection.isNull(); }

    // "%@_%lld.m4r" of the track's name and id, made safe as a file name.
    static QString getDownFileName_isRing(const TrackInfoPtr& track, bool isRing);
    static QString getTrkFilePath(const TrackInfoPtr& track);
    static bool isExists(const TrackInfoPtr& track);
    // The download address of the current transfer's track, or empty.
    QString getTrkUrl_isRing(bool isRing) const;
    QString getTrkUrl_isRing_source(bool isRing, int source) const;

    // Launch correction of the download list's statuses from the files.
    static void removeTrackCache(const QList<TrackInfoPtr>& records);
    // Copies a recording into "Record/<recordID>" of the download folder as
    // "<newName>.<extension of source>"; the new path, or empty.
    static QString doMoveRecordFile_newFileName_recordID(const QString& source, const QString& newName,
                                                         const QString& recordID);
    // "%0.1f%%" progress of the track, or a null text when it is not the
    // transfer's track.
    QString getDownProress(const TrackInfoPtr& track) const;
    static QVariantMap getDownProressOnTrk(const TrackInfoPtr& track);
    // Deletes a file of the track's download name from the Caches folder.
    static void doCancelDowned_ring(const TrackInfoPtr& track, bool isRing);

    // The folder of the progress files ("Pgr").
    static QString progressFolder();
    // Removes the temporary files of transfers a crash or kill cut short;
    // run when the downloader is made, before any transfer of this process.
    static void removeLeftoverPartFiles();

private:
    DownUtil();
    static QString trackFilePath(const QString& folder, const TrackInfoPtr& track);
    void delayCallDownload();
    void onResponse();
    void onData();
    void onFinished();
    void dropConnection();
    bool openPartFile();
    // Flushes the temporary file and renames it onto `path` in one step.
    bool commitPartFile(const QString& path);
    void discardPartFile();
    void fail(const QString& message);

    DownUtilDelegate::Ref m_delegate;
    TrackInfoPtr m_track;
    QString m_fileSavePath;
    QPointer<QNetworkReply> m_connection;
    // The transfer's temporary file, open while bytes arrive.
    QFile m_partFile;
    // One read buffer for every piece of every transfer.
    QByteArray m_readBuffer;
    qint32 m_curPgrVal = 0;
    qint32 m_totalSize = 0;
    bool m_accepted = false;
    TrackUrlManager* m_resolver = nullptr;
};
