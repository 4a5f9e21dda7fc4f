// A 5 MB download through DownUtil against curl, both from ringserver on loopback.
#include "BenchSupport.h"

#include "DownUtil.h"
#include "RingServerProcess.h"
#include "TrackInfo.h"
#include "platform/AtomicFile.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QRandomGenerator>
#include <cstdio>

namespace {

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
        loop.quit();
    }
    QEventLoop loop;
    bool succeeded = false;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    bench::BenchEnvironment env;
    if (!env.ok())
        return 1;
    constexpr qint64 kSize = 5 * 1024 * 1024;
    QByteArray body(kSize, Qt::Uninitialized);
    QRandomGenerator generator(7);
    generator.fillRange(reinterpret_cast<quint32*>(body.data()), kSize / 4);
    const QString name = QStringLiteral("bench-5mb.bin");
    if (!plat::AtomicFile::write(env.server().dataDir() + QStringLiteral("/uploads/") + name, body))
        return 1;
    const QString url = env.server().baseUrl() + QStringLiteral("/uploads/") + name;

    auto track = std::make_shared<TrackInfo>();
    track->trkID = 1;
    track->trkName = QStringLiteral("bench");
    auto entry = std::make_shared<TrackFileUrl>();
    entry->url = url;
    entry->type = 2;
    track->arrayTrackFileUrl = {entry};

    Waiter waiter;
    DownUtil::instance()->setDelegate(&waiter);
    constexpr int kRounds = 9;
    QList<double> ours, theirs;
    bench::curlSeconds(url); // warm the server's file cache
    for (int i = 0; i < kRounds; ++i) {
        QElapsedTimer clock;
        clock.start();
        DownUtil::instance()->doStartDownload(track);
        waiter.loop.exec();
        ours << clock.nsecsElapsed() / 1e9;
        if (!waiter.succeeded)
            return 1;
        theirs << bench::curlSeconds(url);
    }
    bench::printRatio(QStringLiteral("download 5 MB (median of 9)"), bench::median(ours), bench::median(theirs));
    return 0;
}
