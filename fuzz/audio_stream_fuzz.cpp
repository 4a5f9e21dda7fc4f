// The streaming audio parser fed any bytes, in pieces as a download delivers
// them; the first byte picks the piece size.
#include "platform/audio/AudioStreamParser.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const qsizetype piece = 64 + qsizetype(data[0]) * 64;
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    plat::AudioStreamParser parser([](plat::AudioStreamParser::Property) {},
                                   [](const QByteArray&, const std::vector<plat::AudioPacketDescription>&) {});
    if (!parser.open(0, bytes.size()))
        return 0;
    for (qsizetype at = 0; at < bytes.size(); at += piece) {
        if (!parser.parseBytes(bytes.mid(at, piece), at))
            return 0;
        parser.deliverPendingPackets();
    }
    parser.endOfData();
    while (parser.hasPendingPackets() && parser.deliverPendingPackets()) {
    }
    parser.close();
    return 0;
}
