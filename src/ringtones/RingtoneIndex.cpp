/*
 * Holds the fixed catalogue of built-in tones and finds their files. The constructor turns the
 * table into shared records, kept both in a hash for lookup by identifier and in a list for the
 * order. That order also counts outside the pages: prepareToneFile passes a tone's position in
 * builtInToneFiles to the demo device. findFile_inPath is independent of the catalogue and
 * searches a real folder tree.
 */
#include "ringtones/RingtoneIndex.h"

#include "platform/DemoDevice.h"
#include "platform/Paths.h"

#include <QDir>
#include <QFileInfo>

namespace {

// One row of the catalogue; alertSound picks the folder, UISounds when true and Ringtones when
// false.
struct Entry
{
    const char* identify;
    const char* display;
    const char* file;
    bool alertSound;
};

// The file name cannot be derived from the identifier: "Glass" is sms-received3.caf and "Tri-tone"
// is Voicemail.caf. Identifiers must be unique, since a repeated one would replace the earlier
// record in the hash but leave both in the list.
const Entry kEntries[] = {
    {"Bark", "狗吠", "Bark.m4r", false},
    {"Boing", "啵嘤（弹簧音）", "Boing.m4r", false},
    {"Trill", "颤音", "Trill.m4r", false},
    {"Pinball", "弹球音", "Pinball.m4r", false},
    {"Piano Riff", "钢琴重复段", "Piano Riff.m4r", false},
    {"Robot", "机器人", "Robot.m4r", false},
    {"Strum", "吉他扫弦", "Strum.m4r", false},
    {"Ascending", "渐强音", "Ascending.m4r", false},
    {"Alarm", "警报", "Alarm.m4r", false},
    {"Sci-Fi", "科幻音乐", "Sci-Fi.m4r", false},
    {"Blues", "蓝调音乐", "Blues.m4r", false},
    {"Old Phone", "老式电话铃声", "Old Phone.m4r", false},
    {"Old Car Horn", "老式汽车喇叭", "Old Car Horn.m4r", false},
    {"Doorbell", "门铃声", "Doorbell.m4r", false},
    {"Motorcycle", "摩托车发动声", "Motorcycle.m4r", false},
    {"Xylophone", "木琴", "Xylophone.m4r", false},
    {"Sonar", "声纳", "Sonar.m4r", false},
    {"Time Passing", "时间流逝", "Time Passing.m4r", false},
    {"Harp", "竖琴", "Harp.m4r", false},
    {"Digital", "数码", "Digital.m4r", false},
    {"Timba", "廷巴舞曲", "Timba.m4r", false},
    {"Crickets", "蟋蟀叫声", "Crickets.m4r", false},
    {"Duck", "鸭叫声", "Duck.m4r", false},
    {"Bell Tower", "钟楼钟声", "Bell Tower.m4r", false},
    {"Bloom", "百花怒放", "Bloom.caf", true},
    {"Glass", "玻璃声", "sms-received3.caf", true},
    {"Electronic", "电子音乐", "sms-received6.caf", true},
    {"New Mail", "叮", "new-mail.caf", true},
    {"Chime", "风铃", "sms-received2.caf", true},
    {"Noir", "黑色阴郁", "Noir.caf", true},
    {"Choo Choo", "火车鸣笛", "Choo_Choo.caf", true},
    {"Calypso", "即兴曲调", "Calypso.caf", true},
    {"Ladder", "连音效果", "Ladder.caf", true},
    {"Fanfare", "嘹亮吹奏声", "Fanfare.caf", true},
    {"Bell", "铃声", "sms-received5.caf", true},
    {"Sherwood Forest", "绿林好汉的旋律", "Sherwood_Forest.caf", true},
    {"Sent Tweet", "鸟鸣声", "tweet_sent.caf", true},
    {"Tiptoes", "蹑手蹑脚", "Tiptoes.caf", true},
    {"Typewriters", "敲打打字机", "Typewriters.caf", true},
    {"Telegraph", "敲打电报", "Telegraph.caf", true},
    {"Tri-tone", "三全音", "Voicemail.caf", true},
    {"Spell", "神奇魔咒", "Spell.caf", true},
    {"Sent Mail", "嗖", "mail-sent.caf", true},
    {"Calendar Alert", "提醒", "alarm.caf", true},
    {"Anticipate", "悉心期盼", "Anticipate.caf", true},
    {"Minuet", "小步舞曲", "Minuet.caf", true},
    {"News Flash", "新闻快讯", "News_Flash.caf", true},
    {"Descent", "音乐减弱", "Descent.caf", true},
    {"Horn", "圆号", "sms-received4.caf", true},
    {"Suspense", "侦探悬念", "Suspense.caf", true},
    {"Update", "整点新闻", "Update.caf", true},
};

} // namespace

RingtoneIndex::RingtoneIndex()
{
    for (const Entry& entry : kEntries) {
        auto record = RingtoneRecord::recordWithIdentify_display_file_directory(
            QString::fromUtf8(entry.identify), QString::fromUtf8(entry.display), QString::fromUtf8(entry.file),
            entry.alertSound ? kUISoundsFolder : kRingtonesFolder);
        // Hash and list point to the same record, so a change made through one shows in the other.
        ringtoneIndex.insert(record->identifyName, record);
        m_ordered.append(record);
    }
}

RingtoneIndex* RingtoneIndex::shared()
{
    // Built on the first call, once even when several threads make it together. The caller does
    // not own the pointer.
    static RingtoneIndex index;
    return &index;
}

RingtoneRecordPtr RingtoneIndex::recordWithIdentify(const QString& identify) const
{
    return ringtoneIndex.value(identify);
}

QStringList RingtoneIndex::builtInToneFiles() const
{
    QStringList files;
    // The list starts with "/Library/Ringtones/Bark.m4r" at position 0 and follows the table from
    // there.
    for (const RingtoneRecordPtr& record : m_ordered)
        files.append(record->fileDirectory + u'/' + record->fileName);
    // The system default is not in the catalogue, so its file is added by hand, after all the
    // others to leave their positions alone.
    const RingtoneRecordPtr marimba = RingtoneRecord::recordMaLinBaQin();
    files.append(marimba->fileDirectory + u'/' + marimba->fileName);
    return files;
}

void RingtoneIndex::prepareToneFile(const RingtoneRecord& record) const
{
    if (record.fileName.isEmpty() || record.fileDirectory.isEmpty())
        return;
    const QStringList files = builtInToneFiles();
    // The phone path is compared as text, so folder and name must match exactly. An installed tone
    // is not in the list, gives -1 and is left alone.
    const int index = files.indexOf(record.fileDirectory + u'/' + record.fileName);
    if (index >= 0)
        plat::DemoDevice::prepareTone(files, index);
}

QString RingtoneIndex::findFile_inPath(const QString& fileName, const QString& folder)
{
    if (fileName.isEmpty() || folder.isEmpty())
        return {};
    const QString candidate = QStringLiteral("%1/%2").arg(folder, fileName);
    // Refuses a name that climbs out with "..", and one such as "." that cleans to the folder
    // itself.
    if (!plat::Paths::isInside(candidate, folder) || QDir::cleanPath(candidate) == QDir::cleanPath(folder))
        return {};
    // A file directly in the folder wins over one of the same name further down.
    if (QFileInfo(candidate).isFile())
        return candidate;
    const QDir dir(folder);
    if (!dir.exists())
        return {};
    // Immediate entries only, in listing order; links are not followed into.
    for (const QFileInfo& entry : dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name)) {
        // Each level repeats the checks against its own folder. The whole tree below "A" is
        // searched before "B", and the first hit ends the search. Leaving out symbolic links keeps
        // the recursion from going round in circles.
        const QString found = findFile_inPath(fileName, entry.absoluteFilePath());
        if (!found.isEmpty())
            return found;
    }
    return {};
}
