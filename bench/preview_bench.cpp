// Preview start: from the play request to the streamer playing on the null
// output, against curl fetching the bytes the streamer had by then.
#include "BenchSupport.h"

#include "NotificationCenter.h"
#include "PlayUtil.h"
#include "RingServerProcess.h"
#include "TrackInfo.h"
#include "Wavetrain.h"
#include "WavetrainCacheFile.h"
#include "audio/NullAudioSink.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <cstdio>

namespace {

struct Start
{
    double seconds = -1;
    qint64 bytes = 0;
};

// One preview of the track; the time until it plays and the bytes it had.
Start previewOnce(const TrackInfoPtr& track)
{
    Start out;
    QEventLoop loop;
    QElapsedTimer clock;
    int receiver = 0;
    plat::NotificationCenter::defaultCenter()->addObserver(
        &receiver, Wavetrain::WTStatusChangedNotification, nullptr, [&](const plat::Notification&) {
            const Wavetrain* streamer = PlayUtil::currentStreamer();
            if (out.seconds < 0 && streamer && streamer->isPlaying()) {
                out.seconds = clock.nsecsElapsed() / 1e9;
                out.bytes = streamer->cacheFile() ? streamer->cacheFile()->currentSize() : 0;
                loop.quit();
            }
        });
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    clock.start();
    PlayUtil::play_url_data(track);
    loop.exec();
    plat::NotificationCenter::defaultCenter()->removeObserver(&receiver);
    PlayUtil::stop();
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    qputenv("RC_AUDIO_DEVICE", "null");
    plat::NullAudioSink::setDefaultSpeed(1);
    bench::BenchEnvironment env;
    if (!env.ok())
        return 1;
    const QString url = env.server().baseUrl() + QStringLiteral("/audio/1000.mp3");
    bench::curlSeconds(url); // the server makes the tone on first request

    constexpr int kRounds = 9;
    for (const bool resolved : {true, false}) {
        QList<double> ours, theirs;
        for (int i = 0; i < kRounds; ++i) {
            auto track = std::make_shared<TrackInfo>();
            track->trkID = 1000;
            if (resolved) {
                auto entry = std::make_shared<TrackFileUrl>();
                entry->url = url;
                entry->type = 1;
                track->arrayTrackFileUrl = {entry};
            }
            const Start start = previewOnce(track);
            if (start.seconds < 0) {
                std::fprintf(stderr, "the preview did not start\n");
                return 1;
            }
            ours << start.seconds;
            theirs << bench::curlSeconds(url, start.bytes - 1);
        }
        bench::printRatio(resolved ? QStringLiteral("preview start, address known (median of 9)")
                                   : QStringLiteral("preview start, with address lookup (median of 9)"),
                          bench::median(ours), bench::median(theirs));
    }
    return 0;
}
