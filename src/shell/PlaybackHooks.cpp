/*
 * Holds the process-wide hooks pointer, which starts at a do-nothing object so that callers of
 * instance() need no null test.
 */
#include "shell/PlaybackHooks.h"

namespace {
PlaybackHooks silentHooks;
PlaybackHooks* currentHooks = &silentHooks;
} // namespace

void PlaybackHooks::stop() {}
void PlaybackHooks::removeDelegatesForMode(const QString&) {}

PlaybackHooks* PlaybackHooks::instance()
{
    return currentHooks;
}

void PlaybackHooks::setInstance(PlaybackHooks* hooks)
{
    currentHooks = hooks ? hooks : &silentHooks;
}
