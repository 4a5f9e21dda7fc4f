#pragma once

#include <QString>

// The studio's work folder and the paths in it.
class RingSystemKit
{
public:
    RingSystemKit() = delete;

    static inline const QString kTmpRecordFolder = QStringLiteral("TmpRecord");
    static inline const QString kRawFileName = QStringLiteral("Raw.wav");
    static inline const QString kMp3FileName = QStringLiteral("TryListen.mp3");

    // <Library>/VornKepSetup_Caches/Local/DIY_ChimLorup_VornKep
    static QString domainPath();
    // The work folder, then "/folder" when one is given, then "/file" when one is given.
    static QString cachePathWithDirectory_File(const QString& folder, const QString& file);
    // Empties the "TmpRecord" folder (made anew with its parents).
    static void resetTmpRecordCache();
    // "bg_music.mp3" of the bundle: 40 s of silence that times a take without
    // background music; made on first need.
    static QString backgroundClipPath();
};
