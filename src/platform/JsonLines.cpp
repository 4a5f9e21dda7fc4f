#include "JsonLines.h"

#include "AtomicFile.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace plat {

QByteArray JsonLines::line(const QVariantMap& record)
{
    return QJsonDocument(QJsonObject::fromVariantMap(record)).toJson(QJsonDocument::Compact) + '\n';
}

bool JsonLines::append(const QString& path, const QByteArray& lines)
{
    QFile file(path);
    const QByteArray before = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    file.close();
    return AtomicFile::write(path, before + lines);
}

QVariantList JsonLines::read(const QString& path)
{
    QVariantList list;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return list;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QJsonDocument doc = QJsonDocument::fromJson(line);
        if (doc.isObject())
            list.append(doc.object().toVariantMap());
    }
    return list;
}

} // namespace plat
