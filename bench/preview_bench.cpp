// Preview start: from the play request to the streamer playing on the null
// output, against curl fetching the bytes the streamer had by then (after the
// address lookup's reply, when the program had to look the address up).
#include "bench/BenchSupport.h"
#include "bench/Rounds.h"

#include "core/CMDHelper.h"
#include "core/TrackInfo.h"
#include "platform/audio/NullAudioSink.h"
#include "platform/NotificationCenter.h"
#include "playback/PlayUtil.h"
#include "playback/Wavetrain.h"
#include "playback/WavetrainCacheFile.h"
#include "tests/support/RingServerProcess.h"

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
    // When the main thread first saw the streamer starting (made and
    // started: after the lookup's reply, when there was a lookup), waiting
    // for data (its thread runs) and waiting for the output to start (bytes
    // fetched and parsed into the buffers the queue starts with).
    double starting = -1;
    double waitingForData = -1;
    double waitingForOutput = -1;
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
            const double now = clock.nsecsElapsed() / 1e9;
            const int state = streamer ? streamer->state() : -1;
            if (out.starting < 0 && state >= Wavetrain::StateStarting)
                out.starting = now;
            if (out.waitingForData < 0 && state >= Wavetrain::StateWaitingForData)
                out.waitingForData = now;
            if (out.waitingForOutput < 0 && state >= Wavetrain::StateWaitingForQueueToStart)
                out.waitingForOutput = now;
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
    bool within = true;
    for (const bool resolved : {true, false}) {
        QList<double> ours, theirs, theirLookup, toStarting, toThread, toParsed, toOutput;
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
            toStarting << start.starting;
            toThread << start.waitingForData - start.starting;
            toParsed << start.waitingForOutput - start.waitingForData;
            toOutput << start.seconds - start.waitingForOutput;
            if (resolved) {
                theirs << bench::curlSeconds(url, start.bytes - 1);
            } else {
                // The same signed lookup the program sends for a preview.
                const QString lookup = CMDHelper().getChimLorCMDUri_args(
                    QStringLiteral("get_fileurllist"),
                    QStringLiteral(R"({"ringid":"1000","source":"1","type":"1","downtype":"3"})"));
                double lookupPart = 0;
                theirs << bench::curlLookupThenBytesSeconds(lookup, url, start.bytes - 1, &lookupPart);
                theirLookup << lookupPart;
            }
        }
        within = bench::printRounds(resolved ? QStringLiteral("preview start, address known")
                                             : QStringLiteral("preview start, with address lookup"),
                                    ours, theirs, 1.2, resolved ? QStringLiteral("curl") : QStringLiteral("lookup+curl"))
                 && within;
        // Where the time goes, as the main thread sees the streamer's states
        // (medians of each stage on its own).
        std::printf("  profile: %s %.2f ms, streamer's thread running %.2f ms, bytes fetched and parsed %.2f ms, "
                    "output started %.2f ms\n",
                    resolved ? "streamer made" : "lookup answered, streamer made", bench::median(toStarting) * 1e3,
                    bench::median(toThread) * 1e3, bench::median(toParsed) * 1e3, bench::median(toOutput) * 1e3);
        if (!resolved)
            std::printf("  reference: lookup %.2f ms, bytes %.2f ms\n", bench::median(theirLookup) * 1e3,
                        (bench::median(theirs) - bench::median(theirLookup)) * 1e3);
    }
    return within ? 0 : 1;
}
