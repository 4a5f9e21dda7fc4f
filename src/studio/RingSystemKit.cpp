/*
 * Builds the studio's paths under one work folder and prepares an empty folder for takes and a
 * silent clip on disk. Empty parts are left out of a path, so two empty arguments give the work
 * folder itself.
 */
#include "studio/RingSystemKit.h"

#include "platform/audio/Mp3Encoder.h"
#include "platform/Bundle.h"

#include <QFileInfo>

#include "core/Global.h"

#include <QDir>

QString RingSystemKit::domainPath()
{
    return Global::getPathWithLibrary(QStringLiteral("%1/Local").arg(QStringLiteral("VornKepSetup_Caches")))
        + QStringLiteral("/%1").arg(QStringLiteral("DIY_ChimLorup_VornKep"));
}

QString RingSystemKit::cachePathWithDirectory_File(const QString& folder, const QString& file)
{
    QString path = domainPath();
    if (!folder.isEmpty())
        path += QStringLiteral("/%1").arg(folder);
    if (!file.isEmpty())
        path += QStringLiteral("/%1").arg(file);
    return path;
}

void RingSystemKit::resetTmpRecordCache()
{
    const QString folder = cachePathWithDirectory_File(kTmpRecordFolder, QString());
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
}

QString RingSystemKit::backgroundClipPath()
{
    const QString path = plat::Bundle::path() + QStringLiteral("/bg_music.mp3");
    if (!QFileInfo::exists(path)) {
        plat::PcmBuffer silence;
        silence.sampleRate = 22050;
        silence.channels = 1;
        // One channel at 22050 samples a second for 40 s makes 882,000 zero samples. An existing
        // clip is returned as it is, without a look at its content.
        silence.samples.assign(size_t(silence.sampleRate) * 40, 0);
        QDir().mkpath(QFileInfo(path).absolutePath());
        plat::Mp3Encoder::encode(silence, path, 32);
    }
    return path;
}
