#pragma once

#include "core/CMDDelegate.h"
#include "core/TrackInfo.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>

class CMDHelper;

// Fetches the timed lyrics (LRC) of a track, keeps the reply in
// "<work folder>/Cache/<trkID>.lrc" and hands the receiver the lines keyed by
// their start time ("%6.2f" seconds) with the keys in time order.
// The caller owns the loader. Main thread only.
class LyricUtil : public QObject, public CMDDelegate
{
    Q_OBJECT

public:
    static LyricUtil* init(CMDDelegate* receiver);
    ~LyricUtil() override;

    // The answer is Cache_GetLyric_lyricAry_timeAry_lyricTxt; from the cache
    // file it comes after this call has returned.
    void GetLyric(const TrackInfoPtr& track);
    void cancelConnect();

    // [lyric dictionary (time key -> line), sorted time keys]
    static QVariantList lyricParase(const QString& lrc);
    static QString cacheFilePath(qint64 trkID);

    void CMDCallback_data_cmd(CMDHelper* request, const QVariant& data, const QString& cmd) override;

private:
    explicit LyricUtil(CMDDelegate* receiver);
    void answerFromCache();
    void sendRequest();
    void dropRequest();

    TrackInfoPtr _track;
    QString cacheFileName;
    QPointer<CMDHelper> lrcHelper;
    CMDDelegate::Ref _delegate;
};
