#pragma once

#include <QByteArray>
#include <QString>
#include <memory>

namespace plat {

// Reads the stored audio packets of a local media file from a given time on,
// one sample buffer (packet) at a time. AAC packets of an MPEG-4 file get an
// ADTS header each, so that what comes out is itself a playable stream.
class AudioAssetReader
{
public:
    struct SampleBuffer
    {
        QByteArray bytes;
        double seconds = 0;  // the buffer's duration
        QByteArray formatId; // "ac-3", "mp3 ", "aac " ...
    };

    AudioAssetReader();
    ~AudioAssetReader();

    // Opens the file as an asset; false when it is not readable or has no
    // audio track.
    bool open(const QString& path);
    double duration() const;
    bool startReading(double fromSeconds);
    void cancelReading();
    bool isReading() const;
    // False at the end or when reading fails (reading then stops).
    bool nextSampleBuffer(SampleBuffer* buffer);

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace plat
