#pragma once

#include "ringtones/pages/ContactSelCreate.h"
#include "ringtones/pages/ContactSelCreateDelegate.h"
#include "ringtones/pages/UCContactCellDelegate.h"

#include "ringtones/ContactSections.h"
#include "shell/PageBase.h"

#include <functional>
#include <memory>

class CRBTOperation;

namespace plat {
class Button;
class ImageView;
class Label;
class Spinner;
class TextField;
class View;
} // namespace plat

// The contact picker. Track mode: any number of contacts get the track as
// their call ringtone, SMS tone or ring-back tone. Template mode: one
// contact goes back to the opener as its record id. Add-friend mode: one
// contact becomes a friend. Contacts are listed in sections by initial
// (built on a worker at first load), with the frequent contacts and a strip
// of the chosen ones on top, and can be searched by initials or name.
class ContactHomeController : public PageBase,
                              public plat::TableViewDataSource,
                              public plat::TableViewDelegate,
                              public UCContactCellDelegate,
                              public ContactSelCreateDelegate
{
    Q_OBJECT
public:
    static inline const QString kSelHeader = QStringLiteral("已选联系人");
    static inline const QString kFrequentHeader = QStringLiteral("常用联系人");
    static inline const QString kIndexSearch = QStringLiteral("◎");
    static inline const QString kIndexSel = QStringLiteral("选");
    static inline const QString kIndexFrequent = QStringLiteral("常");
    static constexpr qreal kRowHeight = 40;
    static constexpr qreal kSelHeaderHeight = 22;

    explicit ContactHomeController(QObject* parent = nullptr);
    ~ContactHomeController() override;

    void viewDidLoad() override;
    void viewDidUnload() override;
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void didMoveToParentViewController(plat::ViewController* parent) override;

    // Track mode.
    void bindData(const TrackInfoPtr& trk);
    // Template mode: action receives the chosen record id.
    void bindData_action(QObject* target, std::function<void(int recordID)> action);
    // Add-friend mode.
    void bindData();
    bool isSetContactCRBT() const;

    void addressUpdate() override;
    void reSetSelData();
    void popBackPage();
    void onHomeClick();
    void onDoneClick();
    void onClearClick();
    void onCancelClick();
    void onBgClick();
    void onControlBgClick();
    void textFieldEditChanged();
    // The first touch of the search field enters search mode.
    void beginSearchMode();

    ZetEventTable zetGetEventCallbacks() override;
    void normAlertView_clickedButtonWithTitle_tag(NormAlertView* alert, const QString& title, int tag) override;

    // Table.
    int numberOfSectionsInTableView(plat::TableView* table) override;
    int tableView_numberOfRowsInSection(plat::TableView* table, int section) override;
    plat::TableViewCell* tableView_cellForRowAtIndexPath(plat::TableView* table, const plat::IndexPath& path) override;
    QString tableView_titleForHeaderInSection(plat::TableView* table, int section) override;
    QStringList sectionIndexTitlesForTableView(plat::TableView* table) override;
    int tableView_sectionForSectionIndexTitle_atIndex(plat::TableView* table, const QString& title, int index) override;
    qreal tableView_heightForRowAtIndexPath(plat::TableView* table, const plat::IndexPath& path) override;
    qreal tableView_heightForHeaderInSection(plat::TableView* table, int section) override;
    void tableView_didSelectRowAtIndexPath(plat::TableView* table, const plat::IndexPath& path) override;

    void Callback_onItemClick(const ABContactPtr& contact) override;
    void CallBackOnItemClick(const ABContactPtr& contact) override;
    void CallBackOnLoadFinished(qreal height) override;

    void doSetCallRing();
    void doSetMsgRing();
    void doSetClRing();

    // State for tests and the pages around.
    bool isSetFriend() const { return m_isSetFriend; }
    bool isAddFriend() const { return m_isAddFriend; }
    bool isSearchMode() const { return !m_isFirstBeginEditing; }
    bool isLoading() const { return m_loading; }
    QList<ABContactPtr> curSelContact() const { return m_curSelContact; }
    const ContactSections& sections() const { return m_sections; }
    qreal selContentHeight() const { return m_selContentHeight; }
    // Worker results dropped because the contacts changed meanwhile.
    int droppedSectionBuilds() const { return m_droppedBuilds; }
    ContactSelCreate* contactSelCreate() { return &m_contactSelCreate; }
    // The contact row of contact in table (null when not visible).
    plat::TableViewCell* cellOfContact(plat::TableView* table, const ABContactPtr& contact) const;
    // Runs on the section-build worker before it builds (tests hold it there).
    static void setSectionBuildGateForTesting(std::function<void()> gate);

    plat::TextField* txtTmp = nullptr;
    plat::View* viewSearchBar = nullptr;
    plat::View* viewSearchInput = nullptr;
    plat::ImageView* imgSearch_m = nullptr;
    plat::ImageView* imgSearch_r = nullptr;
    plat::TextField* txtSearch = nullptr;
    plat::Button* btnSearchCancel = nullptr;
    plat::Button* btnSearchClear = nullptr;
    plat::View* viewTableBodyHead = nullptr;
    plat::View* viewBody = nullptr;
    plat::TableView* tableBody = nullptr;
    plat::Button* btnDone = nullptr;
    plat::View* viewSearch = nullptr;
    plat::TableView* tableSearch = nullptr;
    plat::View* controlBg = nullptr;
    plat::View* viewMask = nullptr;
    plat::Label* lblTip = nullptr;
    plat::Spinner* activity = nullptr;
    plat::View* viewTip = nullptr;
    plat::Label* lblEmptyContactList = nullptr;
    plat::Label* lblTitle = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildViews();
    void startContactLoad();
    void beforeSectionBuild();
    void installSections(ContactSections&& built);
    void relayoutStrip();
    void refreshVisibleCells();
    void setBodyEnabled(bool enabled);
    void leaveSearchMode();
    void clearMarks();
    int sectionOffset() const;
    QList<ABContactPtr> rowsOf(plat::TableView* table, int section) const;
    bool canChoose(const ABContactPtr& contact) const;
    QString doneAlertMessage(int category) const;
    void afterToneSetting(bool ok, bool clearStudio);
    // The ring-back tone set for the chosen contacts: the setting it starts
    // is the picker's own, heard to its end while another page covers it.
    void setContactsCRBT(const TrackInfoPtr& trk);
    void onSetCRBT(const plat::Notification& note);

    ContactSections m_sections;
    QList<ABContactPtr> m_contacts;
    QList<ABContactPtr> m_curSelContact;
    QString m_curSearchText;
    bool m_isSetFriend = false;
    bool m_isAddFriend = false;
    bool m_isFirstBeginEditing = true;
    bool m_loading = false;
    ContactSelCreate m_contactSelCreate;
    plat::View* viewSelContact = nullptr;
    qreal m_selContentHeight = 0;
    qreal m_firstHeight = 0;
    qreal m_lastHeight = 0;
    // Counts copies of the contact list: a worker result of an older copy is dropped.
    quint64 m_contactsGeneration = 0;
    int m_droppedBuilds = 0;
    QPointer<QObject> m_templateTarget;
    std::function<void(int)> m_templateAction;
    bool m_shown = false;
    std::weak_ptr<CRBTOperation> m_ownSetting;
};
