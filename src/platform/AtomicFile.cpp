#include "platform/AtomicFile.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cstdio>
#include <unistd.h>

namespace plat {

namespace {

// "<name>.saving-XXXXXX": a name no user file has, so the sweep at start can
// tell our leftovers from anything else.
const QString kTempMarker = QStringLiteral(".saving-");
constexpr int kSuffixLength = 6;

// Checked by hand: the sweep runs at start, where compiling a pattern would
// cost more than the walk itself.
bool isLeftover(QStringView name)
{
    const qsizetype at = name.size() - kSuffixLength - kTempMarker.size();
    if (at < 0 || name.sliced(at, kTempMarker.size()) != kTempMarker)
        return false;
    for (const QChar c : name.last(kSuffixLength)) {
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')))
            return false;
    }
    return true;
}

} // namespace

bool AtomicFile::write(const QString& path, const QByteArray& bytes)
{
    return write(path, [&](QFile& file) { return file.write(bytes) == bytes.size(); });
}

bool AtomicFile::write(const QString& path, const std::function<bool(QFile& file)>& fill)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    static const QString kLetters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789");
    QFile temp;
    for (int attempt = 0; attempt < 20 && !temp.isOpen(); ++attempt) {
        QString suffix;
        for (int i = 0; i < kSuffixLength; ++i)
            suffix += kLetters.at(QRandomGenerator::global()->bounded(int(kLetters.size())));
        temp.setFileName(path + kTempMarker + suffix);
        temp.open(QIODevice::WriteOnly | QIODevice::NewOnly);
    }
    if (!temp.isOpen())
        return false;
    const bool written = fill(temp) && temp.flush() && ::fsync(temp.handle()) == 0;
    temp.close();
    // rename(2) replaces the old file in one step; QFile::rename would refuse.
    if (!written || temp.error() != QFileDevice::NoError ||
        std::rename(QFile::encodeName(temp.fileName()).constData(), QFile::encodeName(path).constData()) != 0) {
        temp.remove();
        return false;
    }
    return true;
}

bool AtomicFile::keepAside(const QString& path)
{
    if (!QFile::exists(path))
        return false;
    const QString bad = path + QStringLiteral(".bad");
    QFile::remove(bad);
    return QFile::rename(path, bad);
}

int AtomicFile::removeLeftovers(const QString& root)
{
    int removed = 0;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (isLeftover(it.fileName()) && QFile::remove(path))
            ++removed;
    }
    return removed;
}

} // namespace plat
