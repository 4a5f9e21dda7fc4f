#pragma once

#include "catalogue/pages/LocalListController.h"

// The DIY recordings tab of the local library; records are keyed by
// trkRecordID, since one tone can be recorded many times.
class LocalRecListController : public LocalListController
{
    Q_OBJECT
public:
    explicit LocalRecListController(QObject* parent = nullptr);

    static constexpr int kTagClear = 7;
    static constexpr int kTagDelete = 8;

    // The player's calls reach the row of the recording it plays, told by
    // its record id (recordings of one tone share a track id); without a
    // record id playing they are not for this list.
    void OnPlay(const TrackInfoPtr& track) override;
    void OnStateChange(bool flag) override;
    void OnUpdateProgress_currentValue(double duration, double current) override;
    void OnEnd(const TrackInfoPtr& track) override;
    void OnPlayFinished(const TrackInfoPtr& track) override;

protected:
    bool isRecordList() const override { return true; }
    QList<TrackInfoPtr> records(int ringType) const override;
    // Ring-back tone recordings are not listed.
    QList<int> managerTypes() const override { return {1, 2}; }
    QString pageName() const override { return QStringLiteral("本地录制"); }
    QString clearMessage() const override { return QStringLiteral("将清空个性录制列表，是否继续?"); }
    int clearTag() const override { return kTagClear; }
    int deleteTag() const override { return kTagDelete; }
    bool isPlayerTrack(const TrackInfoPtr& track) const override;
    void removeRecord(const TrackInfoPtr& track) override;
    void removeRecords(const QList<TrackInfoPtr>& tracks) override;

private:
    // The visible row of the recording the player plays; null when none.
    UCTrackCell* getCellByPlayerRecordID() const;
};
