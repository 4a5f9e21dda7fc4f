#pragma once

#include <functional>

// The stores of higher subsystems that must be saved with Global's own state
// (before the home screen restarts, when the application leaves the
// foreground). Each subsystem registers its save at start; an unregistered
// one is skipped.
class StateSavers
{
public:
    enum class Store {
        DownList,           // DownList::saveToDisk
        MsgList,            // MsgList::saveToDisk
        LocalRecordManager, // LocalRecordManager::doSaveAll
        UploadList,         // UploadList::saveTrackToDisk
    };

    // An empty function unregisters.
    static void setSaver(Store store, std::function<void()> save);
    static void save(Store store);
};
