/*
 * Makes short test clips by encoding a 440 Hz tone, to MP3 in memory or to M4A by way of a
 * temporary file.
 */
#pragma once

#include "platform/audio/AacEncoder.h"
#include "platform/audio/Mp3Encoder.h"
#include "platform/audio/ToneSynth.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

namespace test {

inline plat::PcmBuffer tone(double seconds)
{
    plat::ToneSynth synth(22050);
    return synth.render({{440.0, seconds}});
}

inline QByteArray mp3Tone(double seconds)
{
    return plat::Mp3Encoder::encodeToBytes(tone(seconds), 64);
}

inline QByteArray m4aTone(double seconds)
{
    // The directory is deleted on return, after the bytes are read. A failed encode gives an empty
    // array.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("tone.m4a"));
    if (!plat::AacEncoder::encode(tone(seconds), path))
        return {};
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

} // namespace test
