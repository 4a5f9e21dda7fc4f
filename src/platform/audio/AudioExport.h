#pragma once

#include <QObject>
#include <QString>
#include <functional>

namespace plat {

// Exports the start of an audio file as AAC in an MPEG-4 ringtone (".m4r",
// the "ipod" muxer): decoded with FFmpeg, cut at the limit, re-encoded and
// written atomically. Shorter files keep their own length.
class AudioExport
{
public:
    // Synchronous; false with a reason in *error.
    static bool exportHead(const QString& source, const QString& target, double seconds, QString* error = nullptr);
    // On a worker thread; done(ok) runs on the main thread unless the receiver is gone.
    static void exportHeadAsync(QObject* receiver, const QString& source, const QString& target, double seconds,
                                std::function<void(bool ok)> done);
};

} // namespace plat
