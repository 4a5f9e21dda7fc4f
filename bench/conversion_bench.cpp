// Converting a 40 s studio mix: the raw WAVE to AAC, to A-law and to MP3,
// each against the command-line tool doing the same on the same WAVE input.
#include "AudioConverter.h"
#include "AudioMixer.h"
#include "RingMp3Encoder.h"

#include "audio/AudioProbe.h"
#include "audio/ToneSynth.h"
#include "audio/WaveFile.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

constexpr int kRuns = 5;

double medianSeconds(const std::function<bool()>& run)
{
    QList<double> times;
    for (int i = 0; i < kRuns; ++i) {
        QElapsedTimer timer;
        timer.start();
        if (!run())
            return -1;
        times << timer.nsecsElapsed() / 1e9;
    }
    std::sort(times.begin(), times.end());
    return times.at(times.size() / 2);
}

bool tool(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    return p.waitForFinished(300000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

bool convert(const QString& raw, quint32 format, const QString& out)
{
    auto converter = AudioConverter::initWithSourceURL_Format_DestinationURL(QUrl::fromLocalFile(raw), format,
                                                                             QUrl::fromLocalFile(out));
    return converter->startConvert();
}

// Times and output sizes side by side; similar sizes show the settings match.
void print(const char* what, const char* reference, double project, double tool, const QString& ours,
           const QString& theirs)
{
    std::printf("%-24s project %8.2f ms %8lld B   %-6s %8.2f ms %8lld B   ratio %.3f\n", what, project * 1e3,
                QFileInfo(ours).size(), reference, tool * 1e3, QFileInfo(theirs).size(), tool > 0 ? project / tool : 0.0);
    std::fflush(stdout);
}

// A 40 s background with a take over its middle: the studio's mix.
std::shared_ptr<const plat::MixItem> makeMix(const QTemporaryDir& dir)
{
    plat::ToneSynth synth(44100);
    plat::PcmBuffer music = synth.render(plat::ToneSynth::melody(3, 40.0));
    plat::PcmBuffer voice = synth.render(plat::ToneSynth::melody(11, 10.0));
    auto save = [](const plat::PcmBuffer& pcm, const QString& path) {
        QFile f(path);
        const QByteArray header = plat::WaveFile::pcmHeader(pcm.sampleRate, pcm.channels, quint32(pcm.samples.size() * 2));
        return f.open(QIODevice::WriteOnly) && f.write(header) == header.size()
            && f.write(reinterpret_cast<const char*>(pcm.samples.data()), qint64(pcm.samples.size() * 2)) > 0;
    };
    if (!save(music, dir.filePath("bg.wav")) || !save(voice, dir.filePath("take.wav")))
        return nullptr;
    AudioMixer mixer;
    auto bg = AudioMixTrack::trackWithURL_Name(QUrl::fromLocalFile(dir.filePath("bg.wav")), "Background");
    bg->setTargetPosition(plat::MediaTime::zero());
    mixer.addAudioMixTrack(bg);
    auto take = AudioMixTrack::trackWithURL_Name(QUrl::fromLocalFile(dir.filePath("take.wav")), "take.wav");
    take->setTargetPosition(plat::MediaTime::make(15, 1));
    take->setVolume(2.0f);
    mixer.addAudioMixTrack(take);
    return mixer.avPlayerItem();
}

// Pass 1: the mix rendered into the raw WAVE.
bool renderRaw(const std::shared_ptr<const plat::MixItem>& mix, const QString& raw)
{
    auto pass1 = AudioConverter::initWithAVPlayerItem_OutputFormat_OutputURL(
        mix, AudioConverter::kAudioFormatLinearPCM, QUrl::fromLocalFile(raw));
    return pass1->startConvert();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString raw = dir.filePath("Raw.wav");
    const auto mix = makeMix(dir);
    if (!mix || !renderRaw(mix, raw)) {
        std::fprintf(stderr, "could not render the mix\n");
        return 1;
    }
    std::printf("40 s mix, %.1f s of raw WAVE; median of %d runs (tools timed as processes)\n",
                plat::AudioProbe::probe(raw).seconds, kRuns);

    const QString m4r = dir.filePath("ComperessedRing.m4r");
    const QString refM4r = dir.filePath("ref.m4r");
    print("AAC 96 kb/s (.m4r)", "ffmpeg",
          medianSeconds([&] { return convert(raw, AudioConverter::kAudioFormatMPEG4AAC, m4r); }),
          medianSeconds([&] {
              return tool("ffmpeg", {"-v", "error", "-y", "-i", raw, "-c:a", "aac", "-b:a", "96k", "-f", "ipod", refM4r});
          }),
          m4r, refM4r);

    const QString alaw = dir.filePath("ComperessedRing.wav");
    const QString refAlaw = dir.filePath("ref-alaw.wav");
    print("A-law 8 kHz mono", "ffmpeg",
          medianSeconds([&] { return convert(raw, AudioConverter::kAudioFormatALaw, alaw); }),
          medianSeconds([&] {
              return tool("ffmpeg", {"-v", "error", "-y", "-i", raw, "-c:a", "pcm_alaw", "-ar", "8000", "-ac", "1", refAlaw});
          }),
          alaw, refAlaw);

    const QString mp3 = dir.filePath("TryListen.mp3");
    const QString refMp3 = dir.filePath("ref.mp3");
    // LAME's default variable bit rate (-V 4), as the studio sets it.
    print("MP3 VBR (LAME default)", "lame",
          medianSeconds([&] { return RingMp3Encoder::encode(raw, mp3, nullptr); }),
          medianSeconds([&] { return tool("lame", {"--quiet", "-V", "4", raw, refMp3}); }), mp3, refMp3);

    // The whole finish of an activity work: the mix to the raw WAVE, the
    // A-law ring-back tone and the MP3; the tools mix with ffmpeg's filters.
    const QString finishRaw = dir.filePath("finish-Raw.wav");
    const QString refRaw = dir.filePath("ref-Raw.wav");
    const double project = medianSeconds([&] {
        return renderRaw(mix, finishRaw) && convert(finishRaw, AudioConverter::kAudioFormatALaw, alaw)
               && RingMp3Encoder::encode(finishRaw, mp3, nullptr);
    });
    const double reference = medianSeconds([&] {
        return tool("ffmpeg", {"-v", "error", "-y", "-i", dir.filePath("bg.wav"), "-i", dir.filePath("take.wav"),
                               "-filter_complex", "[1]adelay=15000|15000,volume=2[v];[0][v]amix=inputs=2:normalize=0:duration=longest",
                               "-c:a", "pcm_s16le", "-ar", "44100", "-ac", "2", refRaw})
               && tool("ffmpeg", {"-v", "error", "-y", "-i", refRaw, "-c:a", "pcm_alaw", "-ar", "8000", "-ac", "1", refAlaw})
               && tool("lame", {"--quiet", "-V", "4", refRaw, refMp3});
    });
    print("finish: mix+A-law+MP3", "tools", project, reference, mp3, refMp3);
    const bool met = project > 0 && reference > 0 && project / reference <= 1.1;
    std::printf("finish path goal: at most 1.1x the tools: %s\n", met ? "met" : "NOT met");

    // What the tools' times include for starting the process alone.
    std::printf("process start alone: ffmpeg %.2f ms, lame %.2f ms\n",
                medianSeconds([] { return tool("ffmpeg", {"-version"}); }) * 1e3,
                medianSeconds([] { return tool("lame", {"--version"}); }) * 1e3);
    return met ? 0 : 1;
}
