#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

class QFile;

namespace plat {

// Every file the program writes goes through here: a temporary file in the
// same folder, then a rename, so a crash never leaves half a file.
class AtomicFile
{
public:
    // Creates the parent folder when missing.
    static bool write(const QString& path, const QByteArray& bytes);
    // The same with the bytes written by `fill` into the open temporary
    // file, part by part; when it returns false nothing is replaced.
    static bool write(const QString& path, const std::function<bool(QFile& file)>& fill);
    // Moves an unreadable file aside as "<name>.bad" so nothing is lost.
    static bool keepAside(const QString& path);
    // Removes the temporary files a killed process left under root; call it
    // at start, before anything writes. Returns how many were removed.
    static int removeLeftovers(const QString& root);
};

} // namespace plat
