/*
 * Keeps the map from orders to tracks in one process-wide hash and moves it to and from its file.
 * Adding, taking and removing change memory only; the file follows when doSaveOrder runs.
 * loadOrder empties the hash first, so changes that were not saved before it are lost.
 */
#include "account/OrderRemindManager.h"

#include "core/Global.h"
#include "platform/AtomicFile.h"
#include "platform/PropertyList.h"

#include <QDir>
#include <QFile>
#include <QHash>

namespace {

// Built at the first call, so it does not depend on the order in which static objects are
// initialised.
QHash<QString, TrackInfoPtr>& orders()
{
    static QHash<QString, TrackInfoPtr> map;
    return map;
}

} // namespace

QString OrderRemindManager::filePath()
{
    return Global::getLocalFolder() + u'/' + kFileName;
}

void OrderRemindManager::addObjectForKey_orderID(const TrackInfoPtr& track, const QString& orderID)
{
    if (!track || orderID.isEmpty())
        return;
    // A track already under the same identifier is replaced.
    orders().insert(orderID, track);
}

TrackInfoPtr OrderRemindManager::getTrkWithOrderID(const QString& orderID)
{
    return orders().take(orderID);
}

void OrderRemindManager::removeObjWithOrderID(const QString& orderID)
{
    orders().remove(orderID);
}

int OrderRemindManager::count()
{
    return int(orders().size());
}

bool OrderRemindManager::doSaveOrder()
{
    const QString path = filePath();
    // With no orders, a file that is already absent counts as success; false means an existing
    // file could not be removed.
    if (orders().isEmpty())
        return !QFile::exists(path) || QFile::remove(path);
    QVariantMap root;
    // The track is used without a null test: addObjectForKey_orderID refuses null tracks, and
    // loadOrder inserts only tracks it has just made.
    for (auto it = orders().cbegin(); it != orders().cend(); ++it)
        root.insert(it.key(), it.value()->toRingJson());
    QDir().mkpath(Global::getLocalFolder());
    return plat::PropertyList::writeFile(path, root);
}

void OrderRemindManager::loadOrder()
{
    orders().clear();
    const QString path = filePath();
    if (!QFile::exists(path))
        return;
    const QVariant value = plat::PropertyList::readFile(path);
    if (value.typeId() != QMetaType::QVariantMap) {
        plat::AtomicFile::keepAside(path);
        return;
    }
    const QVariantMap root = value.toMap();
    for (auto it = root.cbegin(); it != root.cend(); ++it) {
        if (it.value().typeId() != QMetaType::QVariantMap)
            continue;
        auto track = std::make_shared<TrackInfo>();
        track->initRingJson(it.value().toMap(), TrackInfo::Source::Store);
        orders().insert(it.key(), track);
    }
}
