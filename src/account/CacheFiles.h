#pragma once

#include <QString>

// What the settings home shows and clears as "缓存文件": the reply cache, the
// ring-back tone downloads and the ring-back tone work folder. Clearing
// removes cache files only: a download installed as a ringtone and a file of
// the user's DIY works stay, and the stores are elsewhere.
class CacheFiles
{
public:
    CacheFiles() = delete;

    // Caches/VornKepSetup_Caches/Cache, the replies and the streamed tones.
    static QString replyCacheFolder();
    // Record/CRBT of the work folder.
    static QString crbtWorkFolder();

    // The sum in KB: the entries directly inside both folders and the
    // ring-back tone downloads' sizes.
    static double sizeInKB();
    // "%.2fK" up to 1024 KB, "%.2fM" above, "0.0K" for nothing.
    static QString sizeText(double kb);
    static void clear();
};
