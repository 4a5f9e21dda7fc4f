#pragma once

#include "core/TrackInfo.h"

#include <QString>

// A stored map from order identifiers to tracks, "orderRemind.json" in
// Library/VornKepSetup_Caches/Local: a property list (despite its name)
// whose root dictionary holds each track's ring form under its order
// identifier. Main thread only.
class OrderRemindManager
{
public:
    OrderRemindManager() = delete;

    static inline const QString kFileName = QStringLiteral("orderRemind.json");

    // Nothing when either is missing.
    static void addObjectForKey_orderID(const TrackInfoPtr& track, const QString& orderID);
    // The track under the identifier, which leaves the map; null when none.
    static TrackInfoPtr getTrkWithOrderID(const QString& orderID);
    static void removeObjWithOrderID(const QString& orderID);
    // Writes the map (atomically); an empty map deletes the file.
    static bool doSaveOrder();
    // Replaces the map by the file's; no file gives an empty map. A file that
    // is no dictionary is kept aside as "<name>.bad"; an entry that is no
    // dictionary is skipped.
    static void loadOrder();
    static int count();
    static QString filePath();
};
