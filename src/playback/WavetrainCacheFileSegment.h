#pragma once

#include <QByteArray>
#include <QString>
#include <mutex>

// One byte range of a streaming cache file: missing until it holds its bytes.
class WavetrainCacheFileSegment
{
public:
    WavetrainCacheFileSegment(qint64 offset, qint64 length);

    qint64 offset() const { return m_offset; }
    qint64 length() const { return m_length; }
    bool isFinished() const;
    QByteArray buffer() const;
    // Stores length() bytes of data from dataOffset on; false (nothing stored)
    // when data holds fewer.
    bool writeData_DataOffset(const QByteArray& data, qint64 dataOffset);
    QString description() const;

private:
    const qint64 m_offset;
    const qint64 m_length;
    mutable std::mutex m_mutex;
    QByteArray m_buffer;
    bool m_filled = false;
};
