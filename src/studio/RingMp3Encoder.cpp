/*
 * Reads a WAVE file block by block, encodes each block with LAME and writes the result through a
 * QSaveFile. The asynchronous entry runs the same encoding on a pool thread and posts progress and
 * outcome to the main thread. The stop flag is read before each block and once after the loop, but
 * not cleared here, so a caller clears it before starting.
 */
#include "studio/RingMp3Encoder.h"

#include "platform/audio/Mp3StreamEncoder.h"
#include "platform/audio/WaveFile.h"
#include "platform/Delivery.h"
#include "platform/ErrorText.h"
#include "platform/MainThread.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QSaveFile>
#include <QThreadPool>
#include <vector>

std::atomic<bool> RingMp3Encoder::stop_tomp3{false};

void RingMp3Encoder::toMp3_mp3FilePath_progress_success_fail(QObject* receiver, const QString& rawPath,
                                                             const QString& mp3Path, Progress progress,
                                                             Done success, Done fail)
{
    QPointer<QObject> guard(receiver);
    QThreadPool::globalInstance()->start([=] {
        // Each report reaches the receiver as the step of its page.
        const bool ok = encode(rawPath, mp3Path, [guard, progress](double fraction) {
            plat::MainThread::post(QCoreApplication::instance(), [guard, progress, fraction] {
                if (guard && progress)
                    plat::Delivery::deliver(guard, [&] { progress(fraction); });
            });
        });
        plat::MainThread::post(QCoreApplication::instance(), [guard, ok, success, fail] {
            if (!guard)
                return;
            if (ok && success)
                plat::Delivery::deliver(guard, success);
            else if (!ok && fail)
                plat::Delivery::deliver(guard, fail);
        });
    });
}

bool RingMp3Encoder::encode(const QString& rawPath, const QString& mp3Path, const Progress& progress,
                            QString* error)
{
    plat::WaveFile raw;
    if (!raw.open(rawPath, error))
        return false;
    // LAME takes one or two channels, so more are refused before any output file is opened.
    if (raw.channels() > 2)
        return plat::ErrorText::fail(error, QStringLiteral("more than two channels"));
    QDir().mkpath(QFileInfo(mp3Path).absolutePath());
    // QSaveFile replaces its target only at commit, so an early return below leaves an earlier MP3
    // at this path untouched.
    QSaveFile mp3(mp3Path);
    if (!mp3.open(QIODevice::WriteOnly))
        return plat::ErrorText::fail(error, QStringLiteral("cannot create %1").arg(mp3Path));

    plat::Mp3StreamEncoder lame;
    if (!lame.init({raw.sampleRate(), raw.channels(), 0, -1}, error))
        return false;

    // Progress counts the header too, so that it ends at 1.0.
    const double total = double(QFileInfo(rawPath).size());
    // With a file of 1,000,044 bytes and 1,000,000 bytes of sound, the count starts at 44 and ends
    // at the full size.
    const double header = total - double(raw.dataBytes());
    double read = header;
    std::vector<char> block(size_t(kFramesPerBlock) * raw.bytesPerFrame());
    QByteArray out;
    while (!stop_tomp3.load()) {
        const qint64 bytes = raw.read(block.data(), qint64(block.size()));
        if (bytes < 0)
            return plat::ErrorText::fail(error, QStringLiteral("cannot read %1").arg(rawPath));
        out.clear();
        // Zero bytes mark the end of the sound. The frames LAME still holds are flushed and
        // written in this same pass, which also reports progress a last time before the loop ends.
        const bool encoded = bytes > 0
            ? lame.encode(reinterpret_cast<const int16_t*>(block.data()), int(bytes / raw.bytesPerFrame()), &out, error)
            : lame.flush(&out, error);
        if (!encoded)
            return false;
        if (mp3.write(out) != out.size())
            return plat::ErrorText::fail(error, QStringLiteral("cannot write %1").arg(mp3Path));
        read += double(bytes);
        if (progress)
            progress(total > 0 ? read / total : 1.0);
        if (bytes == 0)
            break;
    }
    // A stop that came during the last block is still honoured, as nothing has been committed yet.
    if (stop_tomp3.load())
        return plat::ErrorText::fail(error, QStringLiteral("stopped"));

    // The first frame was a placeholder for the tag that gives the exact length.
    const QByteArray tag = lame.lameTag();
    if (!tag.isEmpty() && (!mp3.seek(0) || mp3.write(tag) != tag.size()))
        return plat::ErrorText::fail(error, QStringLiteral("cannot write %1").arg(mp3Path));
    if (!mp3.commit())
        return plat::ErrorText::fail(error, QStringLiteral("cannot write %1").arg(mp3Path));
    return true;
}
