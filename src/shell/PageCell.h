#pragma once

#include "TrackInfo.h"
#include "ui/TableViewCell.h"

#include <QPointer>

class ImageUtil;

// The base of the list rows that show a track or an activity. The mask and
// menu-image hooks do nothing here; rows that have a mask view or a menu
// arrow show and hide them.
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

    virtual void doShowMaskView() {}
    virtual void doHiddenMaskView() {}
    virtual void doShowMenuImage() {}
    virtual void doHiddenMenuImage() {}

protected:
    TrackInfoPtr _trk;
    qint32 _idx = 0;
    // The row's running picture load, null when idle.
    QPointer<ImageUtil> _imgUtil;
};
