/*
 * Copies finished files between one server run's data folder and a store folder beside the server
 * program. Before a run, lend fills the data folder from the store. After it, keep reads the
 * request log for the size each path was served at and copies into the store the files that have
 * that size on disk. Tone audio is looked up in the run's catalogue first, because it is stored by
 * tune and requested by tone. Failed copies are not reported: a file absent from the store is
 * simply not lent.
 */
#include "tests/support/GeneratedFiles.h"

#include "platform/SqlDatabase.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

namespace test {

namespace {

// A subfolder, named alike in the data folder and the store, and the file names lend takes from
// it. The patterns must match the whole name, so a leftover "tune-5.mp3.77.part" is not lent.
struct Kind
{
    QString folder;
    QStringList files;
};
const Kind kAudio{QStringLiteral("audio"), {QStringLiteral("tune-*.mp3"), QStringLiteral("tune-*.m4a")}};
const Kind kPictures{QStringLiteral("img"), {QStringLiteral("*.png")}};

// The size of the whole file each path was served as: "status=200 bytes=N",
// or "status=206 bytes=A-B/N" for a part.
QHash<QString, qint64> servedSizes(const QString& dataDir)
{
    // The group captures the whole size in both forms: "status=200 bytes=500" and "status=206
    // bytes=0-99/500" both give 500.
    static const QRegularExpression kSize(QStringLiteral("^status=20[06] bytes=(?:\\d+-\\d+/)?(\\d+)$"));
    QHash<QString, qint64> sizes;
    QFile log(dataDir + QStringLiteral("/requests.log"));
    if (!log.open(QIODevice::ReadOnly))
        return sizes;
    for (const QString& line : QString::fromUtf8(log.readAll()).split(u'\n', Qt::SkipEmptyParts)) {
        const QStringList columns = line.split(u'\t');
        // The path is the third column and the status the fifth, so a shorter line has nothing to
        // read.
        if (columns.size() < 5)
            continue;
        // When a path was served more than once, the last matching line decides its size.
        if (const QRegularExpressionMatch m = kSize.match(columns.at(4)); m.hasMatch())
            sizes.insert(columns.at(2), m.captured(1).toLongLong());
    }
    return sizes;
}

} // namespace

GeneratedFiles::GeneratedFiles(const QString& serverProgram)
{
    // Size and modification time stand for the build: 1000 bytes changed at 5000 ms gives the
    // folder "1000-5000", and a rebuilt program gets another one.
    const QFileInfo program(serverProgram);
    m_store = program.absolutePath() + QStringLiteral("/ringserver-generated/%1-%2")
                                           .arg(program.size())
                                           .arg(program.lastModified().toMSecsSinceEpoch());
}

void GeneratedFiles::lend(const QString& dataDir) const
{
    const QDir store(m_store);
    if (!store.exists()) {
        // The stores of earlier builds of the server are of no more use.
        QDir root(QFileInfo(m_store).absolutePath());
        for (const QString& stale : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            QDir(root.filePath(stale)).removeRecursively();
        return;
    }
    for (const Kind& kind : {kAudio, kPictures}) {
        const QDir from(store.filePath(kind.folder));
        const QString to = dataDir + u'/' + kind.folder + u'/';
        QDir().mkpath(to);
        // QFile::copy does not overwrite, so on a restart the files already in the data folder
        // stay as they are.
        for (const QString& name : from.entryList(kind.files, QDir::Files))
            QFile::copy(from.filePath(name), to + name);
    }
}

void GeneratedFiles::keep(const QString& dataDir) const
{
    const QHash<QString, qint64> served = servedSizes(dataDir);
    // Without a catalogue the audio is passed over, but pictures are still kept.
    const auto catalogue = plat::SqlDatabase::open(dataDir + QStringLiteral("/catalogue.sqlite"), plat::SqlDatabase::Mode::ReadOnly);
    static const QRegularExpression kAudioPath(QStringLiteral("^/audio/(\\d+)\\.(mp3|m4a)$"));
    static const QRegularExpression kPicturePath(QStringLiteral("^/img/((?:tone|column|rec|act|ad|popup)-\\d+\\.png)$"));
    for (auto it = served.cbegin(); it != served.cend(); ++it) {
        QString file;
        if (const QRegularExpressionMatch m = kPicturePath.match(it.key()); m.hasMatch()) {
            file = kPictures.folder + u'/' + m.captured(1);
        } else if (const QRegularExpressionMatch a = kAudioPath.match(it.key()); a.hasMatch() && catalogue) {
            // A tone's audio is its tune's file.
            QList<QVariantMap> tone;
            // A request for "/audio/12.mp3" whose tone has tune 5 is kept as "audio/tune-5.mp3",
            // once for the tones that share it.
            if (catalogue->exec(QStringLiteral("SELECT tune FROM tones WHERE id = ?"), {a.captured(1).toLongLong()}, &tone)
                && tone.size() == 1)
                file = kAudio.folder + QStringLiteral("/tune-%1.%2").arg(tone.first().value(QStringLiteral("tune")).toLongLong()).arg(a.captured(2));
        }
        // A file still being made when the server ended is not the size it was served at.
        const QFileInfo made(dataDir + u'/' + file);
        const QString kept = m_store + u'/' + file;
        if (file.isEmpty() || !made.isFile() || made.size() != it.value() || QFileInfo::exists(kept))
            continue;
        // Written aside and renamed, so that a server being lent the store never gets half a file.
        QDir().mkpath(QFileInfo(kept).absolutePath());
        // The process id keeps test programs running side by side from writing the same part file.
        // If another one puts the kept file in place first, the rename fails, as QFile::rename
        // does not overwrite, and the part is removed.
        const QString part = kept + QStringLiteral(".%1.part").arg(QCoreApplication::applicationPid());
        if (!QFile::copy(made.filePath(), part) || !QFile::rename(part, kept))
            QFile::remove(part);
    }
}

} // namespace test
