#pragma once

#include <QFile>
#include <QtGlobal>

namespace bench {

// This process's resident memory now (VmRSS) and at its highest (VmHWM), in bytes.
struct ProcessMemory
{
    qint64 resident = 0;
    qint64 peak = 0;

    static ProcessMemory ofThisProcess()
    {
        ProcessMemory memory;
        QFile status(QStringLiteral("/proc/self/status"));
        if (!status.open(QIODevice::ReadOnly))
            return memory;
        for (const QByteArray& line : status.readAll().split('\n')) {
            // "VmRSS:     12345 kB"
            const auto kilobytes = [&line] { return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024; };
            if (line.startsWith("VmRSS:"))
                memory.resident = kilobytes();
            else if (line.startsWith("VmHWM:"))
                memory.peak = kilobytes();
        }
        return memory;
    }
};

} // namespace bench
