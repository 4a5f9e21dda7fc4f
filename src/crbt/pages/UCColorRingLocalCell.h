#pragma once

#include "crbt/pages/UCColorRingRemoteCell.h"

// A row of the drafts list: the name, the fixed title "彩铃" and in place
// of the callers the draft's duration, size and date.
class UCColorRingLocalCell : public UCColorRingRemoteCell
{
    Q_OBJECT
public:
    static inline const QString kReuseIdentifier = QStringLiteral("UCColorRingLocalCell");

    explicit UCColorRingLocalCell(QWidget* parent = nullptr);

    void calcCell_expand(const TrackInfoPtr& track, bool expand) override;
    void showEditing(bool) override {}
    void displayFunctionView() override;
    void setRingStatus(const TrackInfoPtr& track) override;
    void setUsersOfRingWithTrack(const TrackInfoPtr&) override {}

    // "时长 01:15 | 大小 1.5M | 添加日期 ..." of a draft.
    static QString infoLine(const TrackInfo& track);

protected:
    QString nameText() const override;
};
