#pragma once

#include "crbt/pages/ColorRingRemoteMgrController.h"

#include <QList>

class ABContact;
using ABContactPtr = std::shared_ptr<ABContact>;
namespace plat {
class Label;
}

// Opened when a ring-back tone setting hits one of the carrier's library
// limits: it says which, lists the tones of that full library and lets the
// user give one up; the pending setting is then made in its place.
class CRBTReplaceController : public ColorRingRemoteMgrController
{
    Q_OBJECT
public:
    static constexpr int kTagConfirm = 900106;

    explicit CRBTReplaceController(QObject* parent = nullptr);

    // type: 0 the whole library, 1 the tones set for contacts, 2 the DIY tones.
    // No contacts: a default setting.
    void doLoadDataWithReplaceTrk_contacts_replaceType(const TrackInfoPtr& track, const QList<ABContactPtr>& contacts,
                                                       int type);
    TrackInfoPtr replaceTrk() const { return _replaceTrk; }
    void setReplaceTrk(const TrackInfoPtr& track) { _replaceTrk = track; }
    QList<ABContactPtr> contacts() const { return _contacts; }
    void setContacts(const QList<ABContactPtr>& contacts) { _contacts = contacts; }
    int replaceType() const { return _replaceType; }

    // The explanation for a type and a limit; empty for an unknown type.
    static QString explanation(int type, int limit);

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    ZetEventTable zetGetEventCallbacks() override;
    void popBack();

    bool shouldExpand(const TrackInfoPtr& track) const override;
    void Callback_onColorRingCellItemClick_actionID(UCColorRingCell* cell, int actionID) override;
    void normAlertView_clickedButtonWithTitle_tag(NormAlertView* alert, const QString& title, int tag) override;
    void handleSetCRBT(const plat::Notification& note) override;
    void doLoadData() override {}

    plat::TableViewCell* tableView_cellForRowAtIndexPath(plat::TableView* table, const plat::IndexPath& path) override;
    qreal tableView_heightForRowAtIndexPath(plat::TableView* table, const plat::IndexPath& path) override;
    bool tableView_canEditRowAtIndexPath(plat::TableView*, const plat::IndexPath&) override { return false; }
    void tugRefreshTableHeaderDidTriggerRefresh(TugRefreshTableHeaderView*) override {}

    plat::View* viewDesc = nullptr;
    plat::Label* labelDesc = nullptr;
    plat::View* viewBody = nullptr;

protected:
    plat::View* tableHost() override;
    QRectF tableFrame() const override;

private:
    // A tone the page no longer offers.
    void dropRow(const TrackInfoPtr& track);
    void layoutExplanation();

    TrackInfoPtr _replaceTrk;
    QList<ABContactPtr> _contacts;
    int _replaceType = 0;
};
