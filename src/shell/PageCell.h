#pragma once

#include "core/TrackInfo.h"
#include "platform/ui/TableViewCell.h"

#include <QPointer>

class ImageUtil;

// The base of the list rows that show a track or an activity. The mask
// hooks fade the row's dimming mask in and out when the row made one; the
// menu-image hooks do nothing here, rows with a menu arrow show and hide it.
class PageCell : public plat::TableViewCell
{
    Q_OBJECT
public:
    explicit PageCell(const QString& reuseIdentifier, QWidget* parent = nullptr);
    // Cancels a running picture load.
    ~PageCell() override;

    void bindData_idx(const TrackInfoPtr& track, qint32 idx);
    TrackInfoPtr trk() const { return _trk; }
    qint32 idx() const { return _idx; }

    virtual void doShowMaskView();
    virtual void doHiddenMaskView();
    virtual void doShowMenuImage() {}
    virtual void doHiddenMenuImage() {}

protected:
    // Ends the row's picture load; true (and the picture kept on the track)
    // when the picture is the one of the track the row shows now: a reused
    // row never shows the picture of its previous track.
    bool takePicture(ImageUtil* loader, const QImage& img, qint64 itemKey);
    // Ends a picture load that has answered.
    void dropLoader(ImageUtil* loader);

    // The dimming mask over the whole 320 x 50 row, hidden until shown.
    void addMaskView();

    plat::View* viewMask = nullptr;
    TrackInfoPtr _trk;
    qint32 _idx = 0;
    // The row's running picture load, null when idle.
    QPointer<ImageUtil> _imgUtil;
};
