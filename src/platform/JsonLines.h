#pragma once

#include <QByteArray>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

namespace plat {

// Record files of one JSON object per line (analytics, outside requests).
class JsonLines
{
public:
    static QByteArray line(const QVariantMap& record);
    // Appends at the end in one write; earlier lines are never rewritten. A
    // line cut short by a crash stays unreadable on its own line, and the
    // next lines start on a fresh one. Callers serialise their own writes.
    static bool append(const QString& path, const QByteArray& lines);
    static QVariantList read(const QString& path);
};

} // namespace plat
