#pragma once

#include <QString>

// What the base page asks of the player (PlayUtil) and the download list
// (DownList), which sit above the shell. Playback registers the real hooks at
// start; until then every call does nothing.
class PlaybackHooks
{
public:
    virtual ~PlaybackHooks() = default;

    // PlayUtil::stop
    virtual void stop();
    // PlayUtil::removeDelegateForMode and DownList::removeDelegateForMode: the
    // page's observers under its identifier.
    virtual void removeDelegatesForMode(const QString& mode);

    // Never null.
    static PlaybackHooks* instance();
    // Not owned; nullptr restores the silent default.
    static void setInstance(PlaybackHooks* hooks);
};
