#pragma once

#include "platform/audio/AudioStreamDescription.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

namespace plat {

// A push parser for an audio file that arrives piece by piece: the owner
// feeds bytes with their file position, and the parser reports the stream's
// properties and its packets through callbacks that run inside parseBytes()
// on the owner's thread. FFmpeg demuxes on a helper thread that waits for the
// bytes it needs, so MP3, ADTS AAC and MPEG-4 files (also with the index at
// the end) parse while they download. The content decides the format; the
// type hint only helps the guess.
class AudioStreamParser
{
public:
    enum class Property {
        DataFormat,
        FormatList,
        DataOffset,
        AudioDataByteCount,
        ReadyToProducePackets,
    };
    using PropertyListener = std::function<void(Property)>;
    using PacketsListener = std::function<void(const QByteArray& bytes, const std::vector<AudioPacketDescription>& packets)>;

    // File type codes for the hint, as four characters.
    static constexpr quint32 typeCode(const char (&code)[5])
    {
        return (quint32(quint8(code[0])) << 24) | (quint32(quint8(code[1])) << 16) | (quint32(quint8(code[2])) << 8)
               | quint32(quint8(code[3]));
    }

    AudioStreamParser(PropertyListener properties, PacketsListener packets);
    ~AudioStreamParser();

    // fileLength is the whole file's size (the parser reads no further); 0 when
    // unknown.
    bool open(quint32 typeHint, qint64 fileLength);
    // Bytes at a file position. A position that does not follow the previous
    // bytes starts parsing afresh there (a seek). False when the data is not
    // an audio stream the parser can read.
    bool parseBytes(const QByteArray& bytes, qint64 position);
    // Every byte has been fed; the last packets come out.
    bool endOfData();
    // Packets come out about as many bytes at a time as were fed (at least
    // 4 KB); the rest wait for the next call or for these.
    bool hasPendingPackets() const;
    bool deliverPendingPackets();
    // Forgets packets not yet delivered (a seek makes them stale).
    void discardPendingPackets();
    void setFileLength(qint64 fileLength);
    void close();

    bool dataFormat(AudioStreamDescription* description) const;
    QList<AudioStreamDescription> formatList() const;
    qint64 dataOffset() const;
    // 0 when the container does not tell.
    qint64 audioDataByteCount() const;
    // 0 when unknown.
    int packetSizeUpperBound() const;
    int maximumPacketSize() const;
    QByteArray magicCookie() const;
    // The byte offset (from the data offset) of a packet; exact when the
    // container's index or the packets read so far tell it.
    bool byteOffsetForPacket(qint64 packet, qint64* offset, bool* exact) const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace plat
