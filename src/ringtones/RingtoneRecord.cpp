/*
 * Describes one tone and turns its phone folder into a real file path. Records are plain data held
 * by shared pointers; some are made anew, others belong to the catalogue.
 */
#include "ringtones/RingtoneRecord.h"

#include "ringtones/RingtoneIndex.h"

#include "platform/Paths.h"

RingtoneRecord::RingtoneRecord(const QString& identify, const QString& display, const QString& file,
                               const QString& directory)
    : identifyName(identify)
    , displayName(display)
    , fileName(file)
    , fileDirectory(directory)
{
}

RingtoneRecordPtr RingtoneRecord::recordWithIdentify_display_file_directory(const QString& identify,
                                                                            const QString& display,
                                                                            const QString& file,
                                                                            const QString& directory)
{
    return std::make_shared<RingtoneRecord>(identify, display, file, directory);
}

RingtoneRecordPtr RingtoneRecord::recordMaLinBaQin()
{
    // A new record on each call, so a flag set on it reaches no other holder, unlike with
    // recordTriTone.
    return recordWithIdentify_display_file_directory(QStringLiteral("<default>"), QStringLiteral("马林巴琴"),
                                                     QStringLiteral("ring.m4r"),
                                                     RingtoneIndex::kSpringBoardFolder);
}

RingtoneRecordPtr RingtoneRecord::recordTriTone()
{
    return RingtoneIndex::shared()->recordWithIdentify(QStringLiteral("Tri-tone"));
}

QString RingtoneRecord::ringtonePath() const
{
    if (fileName.isEmpty() || fileDirectory.isEmpty())
        return {};
    // deviceFile maps the phone folder to the device's copy before the search. Nothing is created
    // here: a built-in tone whose file has not been made yet gives an empty path.
    return RingtoneIndex::findFile_inPath(fileName, plat::Paths::deviceFile(fileDirectory));
}
