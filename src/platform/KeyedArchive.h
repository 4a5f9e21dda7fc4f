#pragma once

#include <QString>
#include <QVariant>

namespace plat {

// Keyed archives in the NSKeyedArchiver plist form ("$archiver", "$top",
// "$objects" with UID references), for object graphs of dictionaries, arrays,
// strings, numbers, booleans and data. Null or invalid values archive as
// "$null".
class KeyedArchive
{
public:
    static QVariantMap archive(const QVariant& root);
    // The root object; invalid when the archive is not of this form.
    static QVariant unarchive(const QVariantMap& archive);

    static bool writeFile(const QString& path, const QVariant& root);
    static QVariant readFile(const QString& path);
};

} // namespace plat
