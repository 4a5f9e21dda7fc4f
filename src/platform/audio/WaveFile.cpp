/*
 * Builds the header of a PCM WAVE file and reads the samples of an existing one. pcmHeader() uses
 * no state of an open file. open() walks the chunks, records the format and stops at the first
 * sample; read() then hands out whole frames while m_left counts down the bytes that remain.
 * read() depends on a successful open() for its position and frame size.
 */
#include "platform/audio/WaveFile.h"

#include "platform/ErrorText.h"

#include <QtEndian>

namespace plat {

namespace {

void put32(QByteArray& b, int at, quint32 v)
{
    qToLittleEndian<quint32>(v, b.data() + at);
}

void put16(QByteArray& b, int at, quint16 v)
{
    qToLittleEndian<quint16>(v, b.data() + at);
}

} // namespace

QByteArray WaveFile::pcmHeader(int sampleRate, int channels, quint32 dataBytes)
{
    QByteArray h(44, '\0');
    h.replace(0, 4, "RIFF");
    // The RIFF size leaves out its own first 8 bytes: 1000 data bytes give 44 - 8 + 1000 = 1036.
    put32(h, 4, 36 + dataBytes);
    h.replace(8, 8, "WAVEfmt ");
    put32(h, 16, 16);
    put16(h, 20, kFormatPcm);
    put16(h, 22, quint16(channels));
    put32(h, 24, quint32(sampleRate));
    // Bytes per second: 44100 Hz stereo gives 176,400.
    put32(h, 28, quint32(sampleRate * channels * 2));
    put16(h, 32, quint16(channels * 2));
    put16(h, 34, 16);
    h.replace(36, 4, "data");
    put32(h, 40, dataBytes);
    return h;
}

bool WaveFile::open(const QString& path, QString* error)
{
    m_file.setFileName(path);
    if (!m_file.open(QIODevice::ReadOnly))
        return ErrorText::fail(error, QStringLiteral("cannot open %1").arg(path));
    const QByteArray riff = m_file.read(12);
    if (riff.size() != 12 || !riff.startsWith("RIFF") || riff.mid(8, 4) != "WAVE")
        return ErrorText::fail(error, QStringLiteral("not a WAVE file"));
    bool haveFormat = false;
    while (true) {
        const QByteArray head = m_file.read(8);
        if (head.size() != 8)
            return ErrorText::fail(error, QStringLiteral("no data chunk"));
        const quint32 size = qFromLittleEndian<quint32>(head.constData() + 4);
        const QByteArray id = head.left(4);
        if (id == "fmt ") {
            // Reads the whole chunk, including any extension past the 16 bytes used here, so the
            // file stands behind it afterwards.
            const QByteArray fmt = m_file.read(size);
            if (size < 16 || fmt.size() != qsizetype(size))
                return ErrorText::fail(error, QStringLiteral("a short format chunk"));
            const quint16 tag = qFromLittleEndian<quint16>(fmt.constData());
            m_channels = qFromLittleEndian<quint16>(fmt.constData() + 2);
            m_sampleRate = int(qFromLittleEndian<quint32>(fmt.constData() + 4));
            const quint16 bits = qFromLittleEndian<quint16>(fmt.constData() + 14);
            if (tag != kFormatPcm || bits != 16 || m_channels < 1 || m_channels > 8 || m_sampleRate <= 0)
                return ErrorText::fail(error, QStringLiteral("not 16-bit linear PCM"));
            haveFormat = true;
        } else if (id == "data") {
            if (!haveFormat)
                return ErrorText::fail(error, QStringLiteral("data before the format"));
            // A writer that never came back to fill in the size leaves 0: the data runs to the end.
            const qint64 rest = m_file.size() - m_file.pos();
            // A stated size beyond the end of the file is cut to what is there.
            m_dataBytes = size == 0 ? rest : std::min<qint64>(size, rest);
            // Drops a partial last frame: with 4-byte frames, 1003 bytes become 1000.
            m_dataBytes -= m_dataBytes % bytesPerFrame();
            m_left = m_dataBytes;
            return true;
        } else if (!m_file.seek(m_file.pos() + size + (size & 1))) {
            // Reached when the seek past some other chunk fails. Chunks are padded to an even
            // length, so one of 5 bytes is skipped as 6.
            return ErrorText::fail(error, QStringLiteral("a broken chunk"));
        }
    }
}

qint64 WaveFile::read(char* out, qint64 maxBytes)
{
    // Rounds the request down to whole frames, so 0 means the end of the data or a buffer too
    // small for one frame.
    const qint64 want = std::min(m_left, maxBytes - maxBytes % bytesPerFrame());
    if (want <= 0)
        return 0;
    const qint64 got = m_file.read(out, want);
    if (got < 0)
        return -1;
    const qint64 whole = got - got % bytesPerFrame();
    // A short read may end inside a frame. The file steps back over the fragment so the next read
    // starts on a frame: 10 bytes with 4-byte frames return 8 and step back 2.
    if (whole != got && !m_file.seek(m_file.pos() - (got - whole)))
        return -1;
    m_left -= whole;
    return whole;
}

} // namespace plat
