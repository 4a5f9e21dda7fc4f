#include "PageCell.h"

#include "ImageUtil.h"

PageCell::PageCell(const QString& reuseIdentifier, QWidget* parent) : TableViewCell(reuseIdentifier, parent) {}

PageCell::~PageCell()
{
    if (_imgUtil)
        _imgUtil->cancelConnection();
    _trk.reset();
}

void PageCell::bindData_idx(const TrackInfoPtr& track, qint32 idx)
{
    _trk = track;
    _idx = idx;
}
