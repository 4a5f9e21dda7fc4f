#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

namespace plat {

// A WAVE file of linear PCM read from its data chunk on, block by block, and
// the canonical 44-byte header of such a file.
class WaveFile
{
public:
    static constexpr int kFormatPcm = 1;

    // RIFF, a 16-byte "fmt " chunk of 16-bit PCM and the "data" chunk's head.
    static QByteArray pcmHeader(int sampleRate, int channels, quint32 dataBytes);

    // False with a reason when the file is not a WAVE of 16-bit linear PCM.
    bool open(const QString& path, QString* error = nullptr);
    int sampleRate() const { return m_sampleRate; }
    int channels() const { return m_channels; }
    int bytesPerFrame() const { return m_channels * 2; }
    qint64 dataBytes() const { return m_dataBytes; }
    // Whole frames only; 0 at the end of the data, -1 on a read error.
    qint64 read(char* out, qint64 maxBytes);

private:
    QFile m_file;
    int m_sampleRate = 0;
    int m_channels = 0;
    qint64 m_dataBytes = 0;
    qint64 m_left = 0;
};

} // namespace plat
