/*
 * Holds one byte range of a streamed file, which turns from missing to filled when all its bytes
 * are stored at once. Offset and length are constant and need no lock; m_mutex guards the buffer
 * together with its filled flag.
 */
#include "playback/WavetrainCacheFileSegment.h"

WavetrainCacheFileSegment::WavetrainCacheFileSegment(qint64 offset, qint64 length) : m_offset(offset), m_length(length) {}

bool WavetrainCacheFileSegment::isFinished() const
{
    std::lock_guard lock(m_mutex);
    return m_filled;
}

QByteArray WavetrainCacheFileSegment::buffer() const
{
    std::lock_guard lock(m_mutex);
    return m_buffer;
}

bool WavetrainCacheFileSegment::writeData_DataOffset(const QByteArray& data, qint64 dataOffset)
{
    // An exact fit passes: length 100 from dataOffset 50 needs 150 bytes of data.
    if (dataOffset < 0 || dataOffset + m_length > data.size())
        return false;
    std::lock_guard lock(m_mutex);
    m_buffer = data.mid(dataOffset, m_length);
    m_filled = true;
    return true;
}

QString WavetrainCacheFileSegment::description() const
{
    return QStringLiteral("<WavetrainCacheFileSegment: %1> offset:%2; length:%3; isFinished:%4")
        .arg(QString::asprintf("%p", static_cast<const void*>(this)))
        .arg(m_offset)
        .arg(m_length)
        .arg(isFinished() ? 1 : 0);
}
