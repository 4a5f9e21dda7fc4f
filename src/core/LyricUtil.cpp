/*
 * Gets a track's timed lyrics from a cache file or, without a usable one, from a request. GetLyric
 * notes the track and cache path, then queues answerFromCache or calls sendRequest. Both ways lead
 * to CMDCallback_data_cmd, where an empty cmd marks an answer from the cache. There lyricText
 * picks out the text, lyricParase splits it, and the receiver gets the result, which is empty when
 * there are no lyrics.
 */
#include "core/LyricUtil.h"

#include "core/CMDHelper.h"
#include "core/Global.h"
#include "core/RecordValue.h"

#include "platform/PropertyList.h"
#include "platform/Regex.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Group 4 is the text after the run of tags. Groups 2 and 3 keep just the last tag of a run, so
// kTagPattern goes over the match again to get each one.
const QString kLinePattern = QStringLiteral(R"((\[(\d+):(\d+.?\d+)\])+(.*))");
const QString kTagPattern = QStringLiteral(R"((\[(\d+):(\d+.?\d+)\]))");
// Shorter "time" texts hold no lyrics.
constexpr int kMinLyricLength = 20;

// The "time" text of a reply's first list entry; empty when the reply has none.
QString lyricText(const QVariant& reply)
{
    if (reply.metaType().id() != QMetaType::QVariantMap)
        return {};
    const QVariant list = reply.toMap().value(QStringLiteral("list"));
    if (list.metaType().id() != QMetaType::QVariantList || list.toList().isEmpty())
        return {};
    const QVariant first = list.toList().first();
    if (first.metaType().id() != QMetaType::QVariantMap)
        return {};
    const QVariant time = first.toMap().value(QStringLiteral("time"));
    return time.metaType().id() == QMetaType::QString ? time.toString() : QString();
}

} // namespace

LyricUtil* LyricUtil::init(CMDDelegate* receiver)
{
    return new LyricUtil(receiver);
}

LyricUtil::LyricUtil(CMDDelegate* receiver) : _delegate(receiver) {}

LyricUtil::~LyricUtil()
{
    cancelConnect();
}

QString LyricUtil::cacheFilePath(qint64 trkID)
{
    return QStringLiteral("%1/Cache/%2.lrc").arg(Global::getDocumentFile()).arg(trkID);
}

void LyricUtil::GetLyric(const TrackInfoPtr& track)
{
    _track = track;
    cacheFileName = cacheFilePath(track ? track->trkID : 0);
    if (QFileInfo::exists(cacheFileName)) {
        QMetaObject::invokeMethod(this, &LyricUtil::answerFromCache, Qt::QueuedConnection);
        return;
    }
    sendRequest();
}

void LyricUtil::answerFromCache()
{
    const QVariant stored = plat::PropertyList::readFile(cacheFileName);
    if (stored.metaType().id() != QMetaType::QVariantMap) {
        // A damaged cache file is a miss, not an answer.
        QFile::remove(cacheFileName);
        sendRequest();
        return;
    }
    CMDCallback_data_cmd(nullptr, stored, QString());
}

void LyricUtil::sendRequest()
{
    // At most one request is held, so an earlier one is cancelled before its pointer is replaced.
    cancelConnect();
    const QString args =
        QStringLiteral(R"({"objIDs":"%1","objType":0,"outs":"time"})").arg(_track ? _track->trkID : 0);
    auto* request = new CMDHelper;
    lrcHelper = request;
    request->Call_args_delegate_isCache_hasCache(QStringLiteral("A.S.3"), args, this, true, true);
}

void LyricUtil::cancelConnect()
{
    if (lrcHelper)
        lrcHelper->cancelConnect();
    lrcHelper = nullptr;
}

void LyricUtil::dropRequest()
{
    // Deferred deletion, because this runs inside the callback that gets the request as its
    // argument.
    if (lrcHelper)
        lrcHelper->deleteLater();
    lrcHelper = nullptr;
}

void LyricUtil::CMDCallback_data_cmd(CMDHelper* request, const QVariant& data, const QString& cmd)
{
    Q_UNUSED(request)
    const QString lrc = lyricText(data);
    dropRequest();
    QVariantMap lyrics;
    QStringList times;
    if (lrc.size() >= kMinLyricLength) {
        // Only a reply long enough to hold lyrics is stored, so a track without them is asked for
        // again next time.
        if (!cmd.isEmpty() && !plat::PropertyList::writeFile(cacheFileName, data))
            qWarning().noquote() << "LyricUtil: cannot write the lyric cache";
        const QVariantList parsed = lyricParase(lrc);
        lyrics = parsed.value(0).toMap();
        times = parsed.value(1).toStringList();
    }
    // The receiver comes last: nothing of the loader is touched after this call.
    if (CMDDelegate* receiver = _delegate.get())
        receiver->Cache_GetLyric_lyricAry_timeAry_lyricTxt(this, lyrics, times, QStringLiteral(""));
}

QVariantList LyricUtil::lyricParase(const QString& lrc)
{
    // Every run of time tags starts a line; adjacent tags stay together.
    QString text = lrc;
    // The marker shields joined tags from the next step: "[00:01.50][00:09.00]la[00:12.00]lo" is
    // split into "[00:01.50][00:09.00]la" and "[00:12.00]lo".
    text.replace(QStringLiteral("]["), QStringLiteral(">$$<"));
    text.replace(QStringLiteral("["), QStringLiteral("\r\n["));
    text.replace(QStringLiteral(">$$<"), QStringLiteral("]["));

    QVariantMap lyrics;
    for (const QString& match : plat::Regex::findAll(kLinePattern, text)) {
        const QString line = plat::Regex::capture(kLinePattern, match).value(4);
        // A line with several tags is stored under each of their times; at an equal time the later
        // line replaces the earlier.
        for (const QString& tag : plat::Regex::findAll(kTagPattern, match)) {
            const QStringList groups = plat::Regex::capture(kTagPattern, tag);
            const double seconds = RecordValue::toReal(groups.value(2)).value_or(0) * 60
                + RecordValue::toReal(groups.value(3)).value_or(0);
            // Padding to 6 characters makes text order match time order below 1000 seconds:
            // "[01:01.50]" gives 61.5 and the key " 61.50", which sorts ahead of "100.00".
            lyrics.insert(QString::asprintf("%6.2f", seconds), line);
        }
    }
    // A QMap's keys come sorted by text.
    return {lyrics, QStringList(lyrics.keys())};
}
