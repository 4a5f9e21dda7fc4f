/*
 * Unpacks an archive in two walks over its entries. The first checks each entry's name, kind,
 * target path and listed size and records it; the second creates the folders and streams the
 * contents to disk. In the second walk names come from the recorded list but contents from the
 * archive's own cursor, so both must advance together. A failure or cancellation there stops at
 * once and leaves the entries already unpacked in place.
 */
#include "platform/Zip.h"

#include "platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <minizip/unzip.h>
#include <sys/stat.h>

#include <memory>
#include <vector>

namespace plat {

namespace {

struct Entry
{
    QString name;
    bool folder;
};

using Archive = std::unique_ptr<void, int (*)(unzFile)>;

// Judges the name as text, before a path is built from it. Backslashes count as separators too, so
// a\..\b is refused like a/../b, while a..b passes because only a whole part can match.
bool unsafeName(const QString& name)
{
    if (name.isEmpty() || name.startsWith(u'/') || name.startsWith(u'\\') || name.contains(QChar(0)))
        return true;
    // A colon in second place reads as a drive prefix, as in C:file.
    if (name.size() > 1 && name.at(1) == u':')
        return true;
    const QStringList parts = QString(name).replace(u'\\', u'/').split(u'/');
    return parts.contains(QStringLiteral(".."));
}

bool isLink(const unz_file_info64& info)
{
    // The high byte of this field names the system that made the entry: 0x031E gives 3.
    const unsigned madeBy = info.version >> 8;
    const unsigned mode = unsigned(info.external_fa >> 16);
    // 3 is Unix, 19 is OS X: their high attribute word is a file mode.
    return (madeBy == 3 || madeBy == 19) && S_ISLNK(mode);
}

} // namespace

Zip::Result Zip::unzip(const QString& archivePath, const QString& folder, const std::function<bool()>& cancelled,
                       qint64 maxBytes)
{
    if (!QFileInfo(archivePath).isFile())
        return Result::Missing;
    // The handle closes itself on every return below.
    Archive archive(unzOpen64(QFile::encodeName(archivePath).constData()), &unzClose);
    if (!archive)
        return Result::Unreadable;

    // First pass: every entry must be safe before anything is written. The
    // sizes are the listed ones, which the reader never unpacks past.
    std::vector<Entry> entries;
    quint64 unpacked = 0;
    int rc = unzGoToFirstFile(archive.get());
    while (rc == UNZ_OK) {
        unz_file_info64 info{};
        char name[1024];
        if (unzGetCurrentFileInfo64(archive.get(), &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK)
            return Result::Unreadable;
        // minizip terminates the name only when it fits with room to spare, so a longer one must
        // be refused before the buffer is read as a string.
        if (info.size_filename >= sizeof name)
            return Result::UnsafeEntry;
        const QString entryName = QString::fromUtf8(name);
        if (unsafeName(entryName) || isLink(info))
            return Result::UnsafeEntry;
        const QString target = QDir::cleanPath(folder + u'/' + entryName);
        if (!Paths::isInside(target, folder))
            return Result::UnsafeEntry;
        // Comparing with what is left avoids a sum that could overflow. With a limit of 100 and 70
        // already counted, an entry of 30 passes and one of 31 does not.
        if (info.uncompressed_size > quint64(maxBytes) - unpacked)
            return Result::TooLarge;
        unpacked += info.uncompressed_size;
        entries.push_back({entryName, entryName.endsWith(u'/')});
        rc = unzGoToNextFile(archive.get());
    }
    // Any other code means the walk broke off early and some entries were not checked.
    if (rc != UNZ_END_OF_LIST_OF_FILE)
        return Result::Unreadable;

    if (!QDir().mkpath(folder))
        return Result::WriteFailed;
    rc = unzGoToFirstFile(archive.get());
    for (const Entry& entry : entries) {
        if (rc != UNZ_OK)
            return Result::Unreadable;
        if (cancelled && cancelled())
            return Result::Cancelled;
        const QString target = QDir::cleanPath(folder + u'/' + entry.name);
        if (entry.folder) {
            if (!QDir().mkpath(target))
                return Result::WriteFailed;
        } else {
            // An archive may list a file without listing its folder, or list the folder later.
            if (!QDir().mkpath(QFileInfo(target).absolutePath()))
                return Result::WriteFailed;
            if (unzOpenCurrentFile(archive.get()) != UNZ_OK)
                return Result::Unreadable;
            // Data goes to a temporary file that replaces the target only on commit, so a failed
            // entry leaves an existing file as it was.
            QSaveFile out(target);
            if (!out.open(QIODevice::WriteOnly)) {
                unzCloseCurrentFile(archive.get());
                return Result::WriteFailed;
            }
            char buffer[64 * 1024];
            int n = 0;
            while ((n = unzReadCurrentFile(archive.get(), buffer, sizeof buffer)) > 0) {
                if (out.write(buffer, n) != n || (cancelled && cancelled())) {
                    out.cancelWriting();
                    unzCloseCurrentFile(archive.get());
                    return cancelled && cancelled() ? Result::Cancelled : Result::WriteFailed;
                }
            }
            // A bad checksum shows up when the entry is closed.
            const int closed = unzCloseCurrentFile(archive.get());
            if (n < 0 || closed != UNZ_OK) {
                out.cancelWriting();
                return Result::Unreadable;
            }
            if (!out.commit())
                return Result::WriteFailed;
        }
        rc = unzGoToNextFile(archive.get());
    }
    return Result::Ok;
}

} // namespace plat
