#pragma once

#include "catalogue/pages/PageBaseAlert.h"

namespace plat {
class Button;
class View;
} // namespace plat

// What the two lists of the local library share: rows from the local record
// store, a tap that plays (manager) or opens the local menu (chooser, in the
// edit-ringtone state), swipe-delete that asks before touching an installed
// copy, and clear-all. The lists differ in their records' key and texts.
class LocalListController : public PageBaseAlert
{
    Q_OBJECT
public:
    explicit LocalListController(QObject* parent = nullptr);

    void viewDidLoad() override;
    // Rebuilds the list from the store for the current state and category.
    void doLoadData();
    void onClearAllClick();
    // Removes the noted row; withSystem also removes its installed tone.
    void removeTrkFile(bool withSystem);

    plat::TableViewCell* tableView_cellForRowAtIndexPath(plat::TableView* table, const plat::IndexPath& path) override;
    void tableView_didSelectRowAtIndexPath(plat::TableView* table, const plat::IndexPath& path) override;
    bool tableView_canEditRowAtIndexPath(plat::TableView* table, const plat::IndexPath& path) override;
    void tableView_commitEditingStyle_forRowAtIndexPath(plat::TableView* table, plat::TableViewDataSource::EditingStyle style,
                                                        const plat::IndexPath& path) override;
    void normAlertView_clickedButtonWithTitle_tag(NormAlertView* alert, const QString& title, int tag) override;

    plat::Button* btnClearAll = nullptr;
    plat::View* viewNoData = nullptr;
    int delPath = -1;

    static constexpr int kTagDeleted = 13;
    static constexpr int kAlertDelayMs = 300;

protected:
    void bindTrackCell(plat::TableViewCell* cell, const TrackInfoPtr& track, int row) override;

    virtual bool isRecordList() const = 0;
    virtual QList<TrackInfoPtr> records(int ringType) const = 0;
    virtual QList<int> managerTypes() const = 0;
    virtual QString pageName() const = 0;
    virtual QString clearMessage() const = 0;
    virtual int clearTag() const = 0;
    virtual int deleteTag() const = 0;
    virtual bool isPlayerTrack(const TrackInfoPtr& track) const = 0;
    virtual void removeRecord(const TrackInfoPtr& track) = 0;
    virtual void removeRecords(const QList<TrackInfoPtr>& tracks) = 0;
    // The rows anew from the store, of the kinds the last load chose; nothing
    // before the list was first loaded.
    void refillRows();

private:
    QString recordIdOf(const TrackInfoPtr& track) const;
    void clearAll();
    void showNoData();

    // The kinds of record listed since the last load.
    QList<int> _shownTypes;
};
