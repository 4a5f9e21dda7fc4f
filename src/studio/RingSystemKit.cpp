#include "RingSystemKit.h"

#include "Global.h"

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
