#pragma once

#include "PageBase.h"
#include "TrackInfo.h"

#include <QList>
#include <memory>

class ABContact;
class QPaintEvent;
namespace plat {
class Label;
}

// Opened when the carrier's library for the pending tone is full: the user
// picks a tone of that library, which is deleted first (phase 0); then the
// pending tone goes through the carrier processor's setting again (phase 1).
// One instance for the process; it watches the manager only while shown.
class CRBTSettingAfterDeletedController : public PageBase,
                                          public plat::TableViewDataSource,
                                          public plat::TableViewDelegate
{
    Q_OBJECT
public:
    static constexpr int kTagConfirm = 900106;
    static constexpr int kTagSubmitted = -7;

    explicit CRBTSettingAfterDeletedController(QObject* parent = nullptr);

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;

    // replaceType: 0 the whole library, 1 the tones set for contacts, 2 the DIY tones.
    void doLoadDataWithReplaceTrk_contacts_replaceType(const TrackInfoPtr& trk,
                                                       const QList<std::shared_ptr<ABContact>>& contacts,
                                                       int replaceType);

    ZetEventTable zetGetEventCallbacks() override;
    void normAlertView_clickedButtonWithTitle_tag(NormAlertView* alert, const QString& title, int tag) override;
    void handleSetCRBT(const plat::Notification& note);
    // Back: to the page below this one.
    void onBackClick();

    int phase() const { return m_phase; }
    TrackInfoPtr replaceTrk() const { return m_replaceTrk; }
    const QList<TrackInfoPtr>& rows() const { return m_rows; }
    // Chooses the row's tone and asks before deleting it; pending tones take no touch.
    void chooseRow(int row);
    bool canChoose(const TrackInfoPtr& trk) const;

    plat::Label* labelDesc = nullptr;
    plat::TableView* tableView = nullptr;

    int tableView_numberOfRowsInSection(plat::TableView*, int) override;
    plat::TableViewCell* tableView_cellForRowAtIndexPath(plat::TableView* table, const plat::IndexPath& path) override;
    qreal tableView_heightForRowAtIndexPath(plat::TableView*, const plat::IndexPath&) override { return 50; }
    void tableView_didSelectRowAtIndexPath(plat::TableView*, const plat::IndexPath& path) override;

private:
    void onDeleted(int state, int code, const QString& message, bool clearing, const QVariant& crbtInfo);
    void onSet(int code, const QString& message, int cmdPhase, bool isDefault, bool clearing, const QVariant& crbtInfo);
    void showResultAlert(const QString& message);

    int m_phase = 0;
    TrackInfoPtr m_replaceTrk;
    QList<std::shared_ptr<ABContact>> m_contacts;
    int m_replaceType = 0;
    QList<TrackInfoPtr> m_rows;
};
