/*
 * Supplies the answers that turn the shared list into the downloads list: which kinds to read, its
 * texts, its alert tags and how a record is matched or removed.
 */
#pragma once

#include "catalogue/pages/LocalListController.h"

// The downloads tab of the local library; records are keyed by trkID.
class LocalDownListController : public LocalListController
{
    Q_OBJECT
public:
    explicit LocalDownListController(QObject* parent = nullptr);

    // Both alerts report to one callback that tells them apart by tag, so these must differ from
    // each other and from kTagDeleted.
    static constexpr int kTagClear = 6;
    static constexpr int kTagDelete = 7;

protected:
    bool isRecordList() const override { return false; }
    QList<TrackInfoPtr> records(int ringType) const override;
    QList<int> managerTypes() const override { return {1, 2, 3}; }
    QString pageName() const override { return QStringLiteral("本地下载"); }
    QString clearMessage() const override { return QStringLiteral("将清空已下载列表，是否继续?"); }
    int clearTag() const override { return kTagClear; }
    int deleteTag() const override { return kTagDelete; }
    bool isPlayerTrack(const TrackInfoPtr& track) const override;
    void removeRecord(const TrackInfoPtr& track) override;
    void removeRecords(const QList<TrackInfoPtr>& tracks) override;
};
