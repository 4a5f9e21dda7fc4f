// Downloads of 1, 5 and 60 MB through DownUtil against curl, both from
// ringserver on loopback into a file of the download folder. The project puts
// the file on the disk before renaming it, so the reference does too.
#include "bench/BenchSupport.h"
#include "bench/Rounds.h"

#include "core/Global.h"
#include "core/TrackInfo.h"
#include "platform/AtomicFile.h"
#include "playback/DownUtil.h"
#include "tests/support/RingServerProcess.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QRandomGenerator>
#include <cstdio>

namespace {

// Turns the delegate's callbacks into a blocking wait: main starts a download and runs the loop,
// and either callback stores its outcome before it quits the loop, so succeeded is valid once exec
// returns.
class Waiter : public DownUtilDelegate
{
public:
    void downUtilDataDownloadFinished() override { done(true); }
    void downUtilDataDownloadFailed(const QString& message) override
    {
        std::fprintf(stderr, "download failed: %s\n", qPrintable(message));
        done(false);
    }
    void done(bool ok)
    {
        succeeded = ok;
        // Quitting affects only a loop that is already running, so the callback has to arrive
        // after exec has begun.
        loop.quit();
    }
    QEventLoop loop;
    bool succeeded = false;
};

struct Size
{
    qint64 megabytes;
    int rounds;
    // Highest accepted ratio of the project's median time to curl's.
    double goal;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    bench::BenchEnvironment env;
    if (!env.ok())
        return 1;
    Waiter waiter;
    DownUtil::instance()->setDelegate(&waiter);
    const QString curlFile = Global::getDocumentFile() + QStringLiteral("/curl.m4r");
    bool within = true;

    for (const Size& size : {Size{1, 15, 1.1}, Size{5, 9, 1.1}, Size{60, 5, 1.3}}) {
        const qint64 bytes = size.megabytes * 1024 * 1024;
        QByteArray body(bytes, Qt::Uninitialized);
        // The fixed seed gives the same body in every run. The fill works in 32-bit words: 1 MB is
        // 1048576 bytes, so 262144 words cover it exactly.
        QRandomGenerator generator(7);
        generator.fillRange(reinterpret_cast<quint32*>(body.data()), bytes / 4);
        const QString name = QStringLiteral("bench-%1mb.bin").arg(size.megabytes);
        if (!plat::AtomicFile::write(env.server().dataDir() + QStringLiteral("/uploads/") + name, body))
            return 1;
        const QString url = env.server().baseUrl() + QStringLiteral("/uploads/") + name;

        auto track = std::make_shared<TrackInfo>();
        track->trkID = size.megabytes;
        track->trkName = QStringLiteral("bench");
        auto entry = std::make_shared<TrackFileUrl>();
        entry->url = url;
        entry->type = 2;
        track->arrayTrackFileUrl = {entry};

        QList<double> ours, theirs;
        bench::curlSeconds(url); // warm the server's file cache
        for (int i = 0; i < size.rounds; ++i) {
            QElapsedTimer clock;
            clock.start();
            DownUtil::instance()->doStartDownload(track);
            // Blocks until a callback quits the loop, so the clock covers the whole download up to
            // the delegate's notice.
            waiter.loop.exec();
            ours << clock.nsecsElapsed() / 1e9;
            if (!waiter.succeeded)
                return 1;
            // With the old file gone, curl creates a new one each round, and the size check below
            // cannot pass on an earlier round's file.
            QFile::remove(curlFile);
            const double transfer = bench::curlSeconds(url, -1, curlFile);
            theirs << transfer + bench::syncSeconds(curlFile);
            // curlSeconds returns only a time, so a failed transfer shows up here, as a missing or
            // short file.
            if (QFile(curlFile).size() != bytes) {
                std::fprintf(stderr, "curl did not write the file\n");
                return 1;
            }
        }
        QFile::remove(curlFile);
        QFile::remove(DownUtil::getTrkFilePath(track));
        // printRounds stands before && so that it still prints after an earlier size missed its
        // goal; one miss keeps within false and makes the exit code 1.
        within = bench::printRounds(QStringLiteral("download %1 MB").arg(size.megabytes), ours, theirs, size.goal)
                 && within;
    }
    return within ? 0 : 1;
}
