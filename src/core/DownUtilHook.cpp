/*
 * Routes download calls through one static pointer that starts at a built-in hook, whose delete
 * and cancel do nothing and whose path is empty.
 */
#include "core/DownUtilHook.h"

namespace {
DownUtilHook silentHook;
DownUtilHook* currentHook = &silentHook;
} // namespace

void DownUtilHook::deleteDownTrack(const TrackInfoPtr&) {}

QString DownUtilHook::getTrackPath(const TrackInfoPtr&)
{
    return {};
}

void DownUtilHook::doCancelDownload() {}

DownUtilHook* DownUtilHook::instance()
{
    return currentHook;
}

void DownUtilHook::setInstance(DownUtilHook* hook)
{
    currentHook = hook ? hook : &silentHook;
}
