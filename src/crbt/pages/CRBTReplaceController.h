#pragma once

#include "crbt/pages/ColorRingRemoteMgrController.h"

#include <QList>
#include <memory>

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

    // What a setting's event does to the page, run as the page's own step.
    virtual void onSetting(const plat::Notification& note);
    // The setting the page just asked for: its events reach the page even
    // while another page covers it or after a link ended it, so that the
    // replacement the user confirmed finishes.
    void awaitOwnSetting(const CRBTOperationPtr& setting);
    // Another page covers this one (or it left the stack): its replies then
    // change the page alone, never the lock, notice or alerts over it.
    bool covered() const;
    // The result told over the page on top; a covered page says it in its
    // band instead, seen when it is uncovered. Whether it went to the band.
    bool resultInBand(const QString& text);
    // A tone the page no longer offers.
    void dropRow(const TrackInfoPtr& track);

private:
    void layoutExplanation();

    TrackInfoPtr _replaceTrk;
    QList<ABContactPtr> _contacts;
    int _replaceType = 0;
    bool _shown = false;
    std::weak_ptr<CRBTOperation> _ownSetting;
};
