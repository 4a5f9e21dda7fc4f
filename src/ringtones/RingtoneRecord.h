#pragma once

#include <QString>
#include <memory>

class RingtoneRecord;
using RingtoneRecordPtr = std::shared_ptr<RingtoneRecord>;

// A ringtone or alert sound as the pages show it: a built-in tone of the
// catalogue or a tone this program installed (identifier = its GUID).
// fileDirectory is a folder of the phone ("/Library/Ringtones"), found below
// the device root.
class RingtoneRecord
{
public:
    RingtoneRecord(const QString& identify, const QString& display, const QString& file, const QString& directory);

    static RingtoneRecordPtr recordWithIdentify_display_file_directory(const QString& identify, const QString& display,
                                                                       const QString& file, const QString& directory);
    // A new record of the system's own default ("<default>", 马林巴琴).
    static RingtoneRecordPtr recordMaLinBaQin();
    // The catalogue's shared "Tri-tone" record.
    static RingtoneRecordPtr recordTriTone();

    // Full path of the sound file (searched below its folder); empty when
    // there is no file name or folder, or no such file.
    QString ringtonePath() const;

    QString identifyName;
    QString displayName;
    QString fileName;
    QString fileDirectory;
    bool isSysDefault = false;
};
