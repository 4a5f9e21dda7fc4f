// Converting a 40 s studio mix: the raw WAVE to AAC, to A-law and to MP3,
// each against the command-line tool doing the same on the same WAVE input;
// then the studio's whole finish path (mixing, compressing and, for an
// activity work, the MP3) against ffmpeg and lame doing the same steps.
#include "bench/Rounds.h"
#include "studio/AudioConverter.h"
#include "studio/AudioMixer.h"
#include "studio/RingMp3Encoder.h"

#include "platform/audio/AudioProbe.h"
#include "platform/audio/ToneSynth.h"
#include "platform/audio/WaveFile.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>

namespace {

constexpr int kRuns = 5;

double secondsOf(const std::function<bool()>& run)
{
    QElapsedTimer timer;
    timer.start();
    return run() ? timer.nsecsElapsed() / 1e9 : -1;
}

// The project and the tool one after the other, kRuns times; false when a run failed.
bool rounds(const std::function<bool()>& project, const std::function<bool()>& tool, QList<double>& ours,
            QList<double>& theirs)
{
    for (int i = 0; i < kRuns; ++i) {
        ours << secondsOf(project);
        theirs << secondsOf(tool);
        if (ours.last() < 0 || theirs.last() < 0)
            return false;
    }
    return true;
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
// False when a run failed or, with a goal, the median ratio missed it.
bool compare(const char* what, const char* reference, const std::function<bool()>& project,
             const std::function<bool()>& tool, const QString& ours, const QString& theirs, double goal = 0)
{
    QList<double> projectTimes, toolTimes;
    if (!rounds(project, tool, projectTimes, toolTimes)) {
        std::fprintf(stderr, "%s failed\n", what);
        return false;
    }
    const bool met = bench::printRounds(QString::fromUtf8(what), projectTimes, toolTimes, goal, QString::fromUtf8(reference));
    std::printf("    output: project %lld B, %s %lld B\n", QFileInfo(ours).size(), reference, QFileInfo(theirs).size());
    std::fflush(stdout);
    return met;
}

constexpr int kTakeAt = 15;  // seconds into the background

// The studio's first pass: the background and a take at kTakeAt seconds,
// at the take's volume 2.0, mixed into the raw WAVE.
bool mixPass(const QTemporaryDir& dir, const QString& raw)
{
    AudioMixer mixer;
    auto bg = AudioMixTrack::trackWithURL_Name(QUrl::fromLocalFile(dir.filePath("bg.wav")), "Background");
    bg->setTargetPosition(plat::MediaTime::zero());
    mixer.addAudioMixTrack(bg);
    auto take = AudioMixTrack::trackWithURL_Name(QUrl::fromLocalFile(dir.filePath("take.wav")), "take.wav");
    take->setTargetPosition(plat::MediaTime::make(kTakeAt, 1));
    take->setVolume(2.0f);
    mixer.addAudioMixTrack(take);
    auto pass1 = AudioConverter::initWithAVPlayerItem_OutputFormat_OutputURL(
        mixer.avPlayerItem(), AudioConverter::kAudioFormatLinearPCM, QUrl::fromLocalFile(raw));
    return pass1->startConvert();
}

// The same mix by ffmpeg: the take delayed and doubled, added to the background.
bool toolMix(const QTemporaryDir& dir, const QString& raw)
{
    const QString delay = QString::number(kTakeAt * 1000);
    return tool("ffmpeg", {"-v", "error", "-y", "-i", dir.filePath("bg.wav"), "-i", dir.filePath("take.wav"),
                           "-filter_complex",
                           QStringLiteral("[1:a]adelay=%1|%1[t];[0:a][t]amix=inputs=2:duration=first:weights=1 2:normalize=0")
                               .arg(delay),
                           "-ac", "2", "-ar", "44100", "-c:a", "pcm_s16le", raw});
}

// A 40 s background and a 10 s take, and their mix as the raw WAVE.
bool makeRaw(const QTemporaryDir& dir, const QString& raw)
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
        return false;
    return mixPass(dir, raw);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString raw = dir.filePath("Raw.wav");
    if (!makeRaw(dir, raw)) {
        std::fprintf(stderr, "could not render the mix\n");
        return 1;
    }
    std::printf("40 s mix, %.1f s of raw WAVE; project and tool run in turn, %d rounds (tools timed as processes)\n",
                plat::AudioProbe::probe(raw).seconds, kRuns);

    const QString m4r = dir.filePath("ComperessedRing.m4r");
    const QString refM4r = dir.filePath("ref.m4r");
    bool ok = compare(
        "AAC 96 kb/s (.m4r)", "ffmpeg", [&] { return convert(raw, AudioConverter::kAudioFormatMPEG4AAC, m4r); },
        [&] { return tool("ffmpeg", {"-v", "error", "-y", "-i", raw, "-c:a", "aac", "-b:a", "96k", "-f", "ipod", refM4r}); },
        m4r, refM4r);

    const QString alaw = dir.filePath("ComperessedRing.wav");
    const QString refAlaw = dir.filePath("ref-alaw.wav");
    ok = compare(
             "A-law 8 kHz mono", "ffmpeg", [&] { return convert(raw, AudioConverter::kAudioFormatALaw, alaw); },
             [&] {
                 return tool("ffmpeg",
                             {"-v", "error", "-y", "-i", raw, "-c:a", "pcm_alaw", "-ar", "8000", "-ac", "1", refAlaw});
             },
             alaw, refAlaw)
         && ok;

    const QString mp3 = dir.filePath("TryListen.mp3");
    const QString refMp3 = dir.filePath("ref.mp3");
    // LAME's default variable bit rate (-V 4), as the studio sets it.
    ok = compare(
             "MP3 VBR (LAME default)", "lame", [&] { return RingMp3Encoder::encode(raw, mp3, nullptr); },
             [&] { return tool("lame", {"--quiet", "-V", "4", raw, refMp3}); }, mp3, refMp3)
         && ok;

    // The whole finish path as the studio runs it after the finish button.
    constexpr double kFinishGoal = 1.1;
    const QString finishRaw = dir.filePath("finish-Raw.wav");
    const QString toolRaw = dir.filePath("tool-Raw.wav");
    ok = compare(
             "finish, call ringtone: mix, AAC", "ffmpeg",
             [&] { return mixPass(dir, finishRaw) && convert(finishRaw, AudioConverter::kAudioFormatMPEG4AAC, m4r); },
             [&] {
                 return toolMix(dir, toolRaw)
                     && tool("ffmpeg", {"-v", "error", "-y", "-i", toolRaw, "-c:a", "aac", "-b:a", "96k", "-f", "ipod", refM4r});
             },
             m4r, refM4r, kFinishGoal)
         && ok;
    ok = compare(
             "finish, activity work: mix, A-law, MP3", "ffmpeg+lame",
             [&] {
                 return mixPass(dir, finishRaw) && convert(finishRaw, AudioConverter::kAudioFormatALaw, alaw)
                     && RingMp3Encoder::encode(finishRaw, mp3, nullptr);
             },
             [&] {
                 return toolMix(dir, toolRaw)
                     && tool("ffmpeg", {"-v", "error", "-y", "-i", toolRaw, "-c:a", "pcm_alaw", "-ar", "8000", "-ac", "1",
                                        refAlaw})
                     && tool("lame", {"--quiet", "-V", "4", toolRaw, refMp3});
             },
             mp3, refMp3, kFinishGoal)
         && ok;
    std::printf("    raw mix: project %lld B, ffmpeg %lld B\n", QFileInfo(finishRaw).size(), QFileInfo(toolRaw).size());

    // What the tools' times include for starting the process alone.
    QList<double> ffmpegStart, lameStart;
    if (!rounds([] { return tool("ffmpeg", {"-version"}); }, [] { return tool("lame", {"--version"}); }, ffmpegStart,
                lameStart))
        return 1;
    const bench::Spread ffmpeg = bench::spread(ffmpegStart);
    const bench::Spread lame = bench::spread(lameStart);
    std::printf("process start alone (min/median/max): ffmpeg %.2f/%.2f/%.2f ms, lame %.2f/%.2f/%.2f ms\n",
                ffmpeg.min * 1e3, ffmpeg.median * 1e3, ffmpeg.max * 1e3, lame.min * 1e3, lame.median * 1e3, lame.max * 1e3);
    return ok ? 0 : 1;
}
