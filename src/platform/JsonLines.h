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
    // Appends by rewriting the file atomically, so a crash keeps every
    // earlier line intact. Callers serialise their own writes.
    static bool append(const QString& path, const QByteArray& lines);
    static QVariantList read(const QString& path);
};

} // namespace plat
