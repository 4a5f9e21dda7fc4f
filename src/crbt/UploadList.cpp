/*
 * Mirrors the in-memory queue to a property list and back. Changes made through setList reach the
 * disk only when saveTrackToDisk is called, and loading discards whatever the memory held.
 */
#include "crbt/UploadList.h"

#include "core/Global.h"
#include "platform/AtomicFile.h"
#include "platform/PropertyList.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>

UploadList* UploadList::instance()
{
    static UploadList* queue = new UploadList();
    return queue;
}

QString UploadList::filePath()
{
    return Global::getLocalFolder() + u'/' + kFileName;
}

void UploadList::loadTrackByDisk()
{
    // Cleared before the file is looked at, so a missing or unreadable file leaves an empty queue.
    m_list.clear();
    const QString path = filePath();
    if (!QFileInfo::exists(path))
        return;
    const QVariant value = plat::PropertyList::readFile(path);
    const QVariant list = value.toMap().value(QStringLiteral("list"));
    // A map without "list" counts as an empty queue; only a "list" of another type is refused.
    if (value.typeId() != QMetaType::QVariantMap || (list.isValid() && list.typeId() != QMetaType::QVariantList)) {
        // Nothing the user had is overwritten by the next save.
        plat::AtomicFile::keepAside(path);
        qWarning().noquote() << "UploadList:" << kFileName << "cannot be read; kept as" << kFileName + QStringLiteral(".bad");
        return;
    }
    for (const TrackInfoPtr& track : TrackInfo::getListRingJson(list, TrackInfo::Source::Store)) {
        // Progress does not survive a restart: a tone saved at 0.6 starts again from 0.
        track->uploadState = 2;
        track->uploadProgress = 0;
        m_list << track;
    }
}

bool UploadList::saveTrackToDisk()
{
    QVariantList list;
    for (const TrackInfoPtr& track : std::as_const(m_list))
        list.append(track->toRingJson());
    QDir().mkpath(Global::getLocalFolder());
    if (plat::PropertyList::writeFile(filePath(), QVariantMap{{QStringLiteral("list"), list}}))
        return true;
    qWarning().noquote() << "UploadList: cannot write" << kFileName;
    return false;
}
