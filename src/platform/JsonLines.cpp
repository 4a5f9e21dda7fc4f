/*
 * Turns records into single lines of JSON, adds them to the end of a file and reads them back.
 * Reading tolerates damage: a piece that does not parse as an object is skipped, and so is the
 * empty piece after the final line break.
 */
#include "platform/JsonLines.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace plat {

// Compact JSON holds no raw line break, since those inside strings are escaped, so the one added
// here ends the record.
QByteArray JsonLines::line(const QVariantMap& record)
{
    return QJsonDocument(QJsonObject::fromVariantMap(record)).toJson(QJsonDocument::Compact) + '\n';
}

bool JsonLines::append(const QString& path, const QByteArray& lines)
{
    // Rewriting the whole file (and syncing it) for every record made each
    // one cost more as the file grew.
    QFile file(path);
    // Reading is needed as well as appending, to look at the file's last byte.
    if (!file.open(QIODevice::ReadWrite | QIODevice::Append | QIODevice::Unbuffered))
        return false;
    QByteArray out;
    // Starts as a line break so that an empty file gets no blank first line.
    char last = '\n';
    if (file.size() > 0 && (!file.seek(file.size() - 1) || !file.getChar(&last)))
        return false;
    // After a file ending in {"b" the record {"c":3} is written on a line of its own, and read
    // drops only the broken one.
    if (last != '\n')
        out += '\n';
    out += lines;
    return file.write(out) == out.size();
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
