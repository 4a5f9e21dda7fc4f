#include "AtomicFile.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QRandomGenerator>

#include <cstdio>
#include <unistd.h>

namespace plat {

namespace {

// "<name>.saving-XXXXXX": a name no user file has, so the sweep at start can
// tell our leftovers from anything else.
const QString kTempMarker = QStringLiteral(".saving-");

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
        for (int i = 0; i < 6; ++i)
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
    static const QRegularExpression kLeftover(QRegularExpression::escape(kTempMarker) + QStringLiteral("[A-Za-z0-9]{6}$"));
    int removed = 0;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (kLeftover.match(it.fileName()).hasMatch() && QFile::remove(path))
            ++removed;
    }
    return removed;
}

} // namespace plat
