#include "crbt/pages/UCColorRingLocalCell.h"

#include "core/Global.h"
#include "core/RecordValue.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

using namespace plat;

UCColorRingLocalCell::UCColorRingLocalCell(QWidget* parent) : UCColorRingRemoteCell(kReuseIdentifier, parent) {}

QString UCColorRingLocalCell::nameText() const
{
    return _trk ? _trk->trkName : QString();
}

void UCColorRingLocalCell::calcCell_expand(const TrackInfoPtr& track, bool expand)
{
    PageCell::bindData_idx(track, _idx);
    if (!track)
        return;
    setRingStatus(track);
    redrawCell(expand);
}

void UCColorRingLocalCell::displayFunctionView()
{
    const bool friendStrip = Global::isEditRingtoneState();
    viewFuncFriend->setHidden(!friendStrip);
    viewFuncNormal->setHidden(friendStrip);
}

QString UCColorRingLocalCell::infoLine(const TrackInfo& track)
{
    // A work's play time is the catalogue's whole seconds or the converted
    // file's, measured with decimals ("26.999000"): both are rounded, so
    // works as long as each other read the same.
    const double playTime = RecordValue::toReal(track.mp3playtime).value_or(0);
    const int seconds = int(std::max<qint64>(0, RecordValue::toSeconds32(playTime + 0.5).value_or(0)));
    double kilobytes = track.ringm4rsize.toDouble();
    if (kilobytes == 0)
        kilobytes = track.ringmp3size.toDouble();
    const QString duration = QString::asprintf("%02d:%02d", seconds / 60, seconds % 60);
    const QString size = QString::asprintf("%.1fM", kilobytes / 1024.0);
    // Single-pass arguments: a date holding "%1" stays as it is.
    return QStringLiteral("%1 %2 | %3 %4 | %5 %6")
        .arg(QStringLiteral("时长"), duration, QStringLiteral("大小"), size, QStringLiteral("添加日期"),
             track.trkSaveTime);
}

void UCColorRingLocalCell::setRingStatus(const TrackInfoPtr& track)
{
    labelTrackName->setText(track->trkName);
    showStatus(QStringLiteral("彩铃"), QString());
    imageViewRightIcon->setImageNamed(QString());
    labelList->setText(infoLine(*track));
}
