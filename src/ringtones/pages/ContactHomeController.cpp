/*
 * Shows the address book as a picker and applies the choice in one of three modes, set by the
 * bindData overload that ran: a tone for several contacts, one record id for a callback, or one
 * contact's friend page. A worker builds the sections and the main thread installs them, with a
 * generation number to discard stale builds. The isSel marks and m_curSelContact must change
 * together, because cells show the marks while Done reads the list. A changed selection is laid
 * out as a strip, whose height comes back through CallBackOnLoadFinished() and reloads the table.
 */
#include "ringtones/pages/ContactHomeController.h"

#include "ringtones/pages/UCContactCell.h"
#include "shell/TopBar.h"

#include "contacts/ABContact.h"
#include "contacts/ContactData.h"
#include "ringtones/RingtoneSet.h"

#include "core/CMDs.h"
#include "core/Global.h"
#include "core/LocalRecordManager.h"
#include "crbt/CRBTManager.h"
#include "crbt/CRBTOperation.h"
#include "crbt/DraftRegistration.h"
#include "crbt/SPProc.h"
#include "crbt/SPProcGeneral.h"
#include "playback/PlayUtil.h"
#include "shell/IPush.h"
#include "shell/IRootPage.h"

#include "platform/AddressBook.h"
#include "platform/MainThread.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Button.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Spinner.h"
#include "platform/ui/TextField.h"

#include <QEvent>
#include <QLineEdit>
#include <QThread>

using namespace plat;

namespace {

constexpr double kSlideSeconds = 0.2;
// The wait before the search views change parents. The mode can flip during it, so both callbacks
// test m_isFirstBeginEditing again.
constexpr int kSettleMs = 150;
// The time between popping the page and calling the template's target.
constexpr int kTargetDelayMs = 300;
constexpr int kInstallGuideDelayMs = 400;
// In search mode the input's right end moves from 286 to 257, and the cancel button goes from 323,
// just off the 320-wide screen, to 264, which leaves a gap of 7.
constexpr qreal kSearchShift = 29;
constexpr qreal kCancelShift = 59;

const QString kCrbtName = QStringLiteral("彩铃");

// The search bar's pieces outside search mode; search mode narrows them so
// that the cancel button fits on the right.
const QRectF kSearchMiddle(8, 10, 266, 30);
const QRectF kSearchRight(274, 10, 12, 30);
const QRectF kSearchField(34, 10, 218, 30);
const QRectF kSearchClear(252, 15, 20, 20);

// A test hook that the worker runs before it builds. It is read there without a lock, so it has to
// be set before the page starts loading.
std::function<void()>& sectionBuildGate()
{
    static std::function<void()> gate;
    return gate;
}

// Picks the wording of the usage statistics; the setting itself does not depend on it.
bool isStudioResult(const TrackInfoPtr& trk)
{
    return trk && trk->targetFilePath.size() > 1;
}

} // namespace

ContactHomeController::ContactHomeController(QObject* parent) : PageBase(parent) {}

ContactHomeController::~ContactHomeController() = default;

void ContactHomeController::setSectionBuildGateForTesting(std::function<void()> gate)
{
    sectionBuildGate() = std::move(gate);
}

// ---------------------------------------------------------------- views

void ContactHomeController::buildViews()
{
    View* v = view();
    const qreal h = Global::maxContentScreenHeight();
    TopBar::build(this, [this] { popBackPage(); });
    lblTopTitle->setText(QStringLiteral("至少一位"));
    lblTopDesc->setText(QStringLiteral("第二步：选择联系人"));
    lblTitle = new Label(viewTop, QRectF(60, 0, 200, 50));
    lblTitle->setFont(Fonts::bold(18));
    lblTitle->setTextColor(Qt::white);
    lblTitle->setAlignment(Qt::AlignCenter);
    lblTitle->setText(QStringLiteral("请选择"));
    // The several-contact mode shows lblTopTitle and lblTopDesc, the two single-choice modes show
    // this label instead; the bindData overloads switch between them.
    lblTitle->hide();
    btnDone = new Button(viewTop, QRectF(264, 11, 48, 28));
    btnDone->setBackgroundColor(QColor(255, 255, 255, 38));
    btnDone->setCornerRadius(6);
    btnDone->setTitle(QStringLiteral("完成"));
    btnDone->setTitleColor(Qt::white);
    btnDone->setTitleColor(QColor(0x2a, 0x9d, 0xf4), Button::Highlighted);
    btnDone->setFont(Fonts::bold(13));
    btnDone->addTarget(Action(this, [this] { onDoneClick(); }));

    viewBody = new View(v, QRectF(0, 50, 320, h - 50));
    // Lies off screen. It holds the keyboard focus while the search bar moves from the table
    // header to the body.
    txtTmp = new TextField(viewBody, QRectF(-100, -100, 10, 10));

    tableBody = new TableView(viewBody, QRectF(0, 0, 320, h - 50));
    tableBody->setBackgroundColor(QColor(241, 241, 242));
    tableBody->setRowHeight(kRowHeight);

    viewTableBodyHead = new View(nullptr, QRectF(0, 0, 320, 50));
    // A separate child of the header view, so that search mode can take the bar out and put it
    // back while the header keeps its height in the table.
    viewSearchBar = new View(viewTableBodyHead, QRectF(0, 0, 320, 50));
    auto* barBg = new ImageView(viewSearchBar, QRectF(0, 0, 320, 50));
    barBg->setImageNamed(QStringLiteral("search_bar_bg.png"));
    viewSearchInput = new View(viewSearchBar, QRectF(0, 0, 320, 50));
    imgSearch_m = new ImageView(viewSearchInput, kSearchMiddle);
    imgSearch_m->setImageNamed(QStringLiteral("search_input_m.png"));
    imgSearch_r = new ImageView(viewSearchInput, kSearchRight);
    imgSearch_r->setImageNamed(QStringLiteral("search_input_r.png"));
    auto* icon = new ImageView(viewSearchInput, QRectF(14, 17, 16, 16));
    icon->setImageNamed(QStringLiteral("search_icon.png"));
    txtSearch = new TextField(viewSearchInput, kSearchField);
    txtSearch->setFont(Fonts::system(15));
    txtSearch->setPlaceholder(QStringLiteral("搜索"));
    // The filter sees the first press in the field and starts search mode with it, before the
    // editor can take focus.
    txtSearch->editor()->installEventFilter(this);
    btnSearchClear = new Button(viewSearchInput, kSearchClear);
    btnSearchClear->setBackgroundImage(QStringLiteral("search_clear.png"));
    btnSearchClear->hide();
    btnSearchClear->addTarget(Action(this, [this] { onClearClick(); }));
    btnSearchCancel = new Button(viewSearchBar, QRectF(323, 10, 50, 30));
    btnSearchCancel->setBackgroundImage(QStringLiteral("btn_bg_2.png"));
    btnSearchCancel->setTitle(QStringLiteral("取消"));
    btnSearchCancel->setTitleColor(Qt::white);
    btnSearchCancel->setFont(Fonts::system(14));
    btnSearchCancel->addTarget(Action(this, [this] { onCancelClick(); }));
    tableBody->setTableHeaderView(viewTableBodyHead);
    tableBody->setDataSource(this);
    tableBody->setDelegate(this);

    // The mask and the results view are made without a parent and attached to viewBody during
    // search mode, so viewDidUnload() has to delete them itself.
    viewMask = new View(nullptr, QRectF(0, 50, 320, 410 + Global::adaptiveScreenHeith()));
    viewMask->setBackgroundColor(QColor(0, 0, 0, 150));
    viewMask->installEventFilter(this);
    viewSearch = new View(nullptr, QRectF(0, 50, 320, 410 + Global::adaptiveScreenHeith()));
    tableSearch = new TableView(viewSearch, QRectF(0, 0, 320, 410 + Global::adaptiveScreenHeith()));
    tableSearch->setBackgroundColor(QColor(241, 241, 242));
    tableSearch->setRowHeight(kRowHeight);
    // Lowered beneath the result rows, so a press reaches it where no row covers it and closes the
    // keyboard.
    controlBg = new View(tableSearch, QRectF(0, 0, 320, 410 + Global::adaptiveScreenHeith()));
    controlBg->lower();
    controlBg->installEventFilter(this);
    tableSearch->setDataSource(this);
    tableSearch->setDelegate(this);
    connect(tableSearch, &ScrollView::willBeginDragging, this, [this] { onControlBgClick(); });

    viewTip = new View(viewBody, QRectF(0, 140, 320, 60));
    activity = new Spinner(viewTip, QRectF(90, 20, 20, 20), Spinner::Style::Gray);
    lblTip = new Label(viewTip, QRectF(115, 15, 150, 30));
    lblTip->setFont(Fonts::system(15));
    lblTip->setTextColor(QColor(100, 100, 100));
    lblTip->setText(QStringLiteral("联系人加载中..."));
    lblEmptyContactList = new Label(viewTip, QRectF(0, 15, 320, 30));
    lblEmptyContactList->setFont(Fonts::system(15));
    lblEmptyContactList->setTextColor(QColor(100, 100, 100));
    lblEmptyContactList->setAlignment(Qt::AlignCenter);
    lblEmptyContactList->setText(QStringLiteral("通讯录中没有联系人"));
    lblEmptyContactList->hide();

    // Has no parent until the strip's cell takes it in; its height follows m_selContentHeight.
    viewSelContact = new View(nullptr, QRectF(0, 0, 290, 0));
    m_contactSelCreate.setDelegate(this, this);
    connect(txtSearch, &TextField::textChanged, this, [this] { textFieldEditChanged(); });
}

void ContactHomeController::viewDidLoad()
{
    PageBase::viewDidLoad();
    buildViews();
    // True means the page is browsing and false means it is in search mode, whatever the name
    // suggests.
    m_isFirstBeginEditing = true;
    m_curSelContact.clear();
    // The body stays locked and the table hidden until installSections() or addressUpdate() has
    // sections to show.
    setBodyEnabled(false);
    tableBody->hide();
    m_contacts = ContactData::contactsArray(false);
    // Goes up whenever m_contacts is replaced or cleared, which lets a finished build be matched
    // to the list it was made from.
    ++m_contactsGeneration;
    startContactLoad();
}

void ContactHomeController::viewDidUnload()
{
    PageBase::viewDidUnload();
    m_sections = ContactSections();
    m_contacts.clear();
    m_curSelContact.clear();
    // A worker may still be running; the new number makes its result fail the comparison instead
    // of being installed in an unloaded page.
    ++m_contactsGeneration;
    delete viewMask;
    delete viewSearch;
    delete viewSelContact;
    viewMask = viewSearch = viewSelContact = nullptr;
}

void ContactHomeController::setBodyEnabled(bool enabled)
{
    viewBody->setUserInteractionEnabled(enabled);
}

// Used by the worker load and by the direct rebuild in addressUpdate(). Both must enable Done and
// the search field again afterwards, and do so when there are contacts.
void ContactHomeController::beforeSectionBuild()
{
    txtSearch->setUserInteractionEnabled(false);
    btnDone->setEnabled(false);
    viewTip->show();
    activity->show();
    lblTip->show();
    lblEmptyContactList->hide();
    activity->startAnimating();
}

void ContactHomeController::startContactLoad()
{
    beforeSectionBuild();
    m_loading = true;
    // Everything the worker needs is taken here on the main thread, so it reads none of the page's
    // members. The list is a copy, but its entries point to the same contacts the page holds.
    const quint64 generation = m_contactsGeneration;
    const QList<ABContactPtr> copy = m_contacts;
    const QString bookPath = AddressBook::instance()->path();
    const QPointer<ContactHomeController> self(this);
    QThread* worker = QThread::create([self, generation, copy, bookPath] {
        if (sectionBuildGate())
            sectionBuildGate()();
        auto built = std::make_shared<ContactSections>();
        // The worker opens the book itself from the path instead of using the main thread's
        // instance. A book that does not open is passed on as null.
        const AddressBook book(bookPath);
        built->initData(copy, book.isOpen() ? &book : nullptr);
        MainThread::post(self, [self, generation, built] {
            // A copy taken after an address-book change has replaced this one.
            if (!self)
                return;
            // A load started at generation 1 carries 1 back; if the address book changed
            // meanwhile, the page is at 2 and this result is counted and dropped.
            if (generation != self->m_contactsGeneration) {
                ++self->m_droppedBuilds;
                return;
            }
            self->installSections(std::move(*built));
        });
    });
    // The thread has no parent and outlives the page if need be, so it deletes itself when it
    // finishes.
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    worker->start();
}

void ContactHomeController::installSections(ContactSections&& built)
{
    m_loading = false;
    m_sections = std::move(built);
    // Done here on the main thread, after the worker's result has been moved in.
    m_sections.applySmallImages();
    const bool empty = m_contacts.isEmpty();
    if (!empty) {
        viewTip->hide();
        btnDone->setEnabled(true);
        txtSearch->setUserInteractionEnabled(true);
    }
    tableBody->reloadData();
    tableBody->show();
    setBodyEnabled(true);
    // With an empty book the page itself is usable again, but Done and the search field stay
    // disabled, and the tip changes from loading to no contacts.
    if (empty) {
        showNormAlert_message_btnTitle(QStringLiteral("提示"), QStringLiteral("联系人列表为空"), QString());
        activity->stopAnimating();
        activity->hide();
        lblTip->hide();
        lblEmptyContactList->show();
    }
}

// ---------------------------------------------------------------- binding

void ContactHomeController::bindData(const TrackInfoPtr& trk)
{
    // Called for its effect: the labels and tables used below must exist even if the page has not
    // been shown yet.
    view();
    reSetSelData();
    m_isSetFriend = false;
    m_isAddFriend = false;
    lblTopTitle->show();
    lblTopDesc->show();
    lblTitle->hide();
    // Set before the check below, because isSetContactCRBT() reads the track as well as the two
    // mode flags.
    _curSelTrk = trk;
    if (!isSetContactCRBT())
        return;
    // Contacts already assigned to this track start out ticked, so Done works on the existing set.
    // That is also why an empty selection can be a real choice there.
    const QList<ABContactPtr> owners = ContactData::contactsInAddressBookByPhones(trk->callerDictionary());
    if (owners.isEmpty())
        return;
    for (const ABContactPtr& contact : owners) {
        contact->setIsSel(true);
        m_curSelContact.append(contact);
    }
    tableBody->reloadData();
    relayoutStrip();
}

void ContactHomeController::bindData_action(QObject* target, std::function<void(int)> action)
{
    view();
    // Has to come before the target and action are stored, because it clears both.
    reSetSelData();
    m_isSetFriend = true;
    m_isAddFriend = false;
    m_templateTarget = target;
    m_templateAction = std::move(action);
    lblTopTitle->hide();
    lblTopDesc->hide();
    lblTitle->show();
}

void ContactHomeController::bindData()
{
    view();
    reSetSelData();
    m_isAddFriend = true;
    m_isSetFriend = false;
    lblTopTitle->hide();
    lblTopDesc->hide();
    lblTitle->show();
}

// Being true also guarantees a track, which is why callers use _curSelTrk afterwards without a
// null test.
bool ContactHomeController::isSetContactCRBT() const
{
    return !m_isSetFriend && !m_isAddFriend && Global::getCurrentSetupCategory() == 3 && _curSelTrk;
}

// Both lists are walked because a chosen contact may come from another lookup, as in bindData(),
// and need not be in m_contacts.
void ContactHomeController::clearMarks()
{
    for (const ABContactPtr& contact : std::as_const(m_contacts))
        contact->setIsSel(false);
    for (const ABContactPtr& contact : std::as_const(m_curSelContact))
        contact->setIsSel(false);
}

// Returns the page to nothing chosen. The marks are cleared while m_curSelContact still holds its
// contacts, and the list is emptied before the reload because the number of sections depends on
// it. The mode flags and the track are left to the caller.
void ContactHomeController::reSetSelData()
{
    tableBody->setContentOffset(QPointF(0, 0));
    clearMarks();
    m_curSelContact.clear();
    m_selContentHeight = 0;
    m_contactSelCreate.doCreateWithArr_onView({}, viewSelContact);
    tableBody->reloadData();
    m_templateTarget.clear();
    m_templateAction = nullptr;
}

void ContactHomeController::popBackPage()
{
    popBack();
    reSetSelData();
}

void ContactHomeController::onHomeClick()
{
    if (IPush* stack = IPush::_push())
        stack->doPopToRootViewControllerAnimated(true);
}

// ---------------------------------------------------------------- appearing

ZetEventTable ContactHomeController::zetGetEventCallbacks()
{
    // Setting notes go through onSetCRBT() first, which decides whether the page should hear them
    // while covered.
    static const ZetEventTable table = {
        {CRBTManager::kOperGetColorRingList, ZetEcbParam::initWithSEL_Range(&PageBase::handleGetColorRingList, 0)},
        {CRBTManager::kOperSetting, ZetEcbParam::initWithSEL_Range(&ContactHomeController::onSetCRBT, 0)},
    };
    return table;
}

void ContactHomeController::viewDidAppear(bool animated)
{
    PageBase::viewDidAppear(animated);
    m_shown = true;
    // With both heights at 0 the next strip layout counts as the first one in
    // CallBackOnLoadFinished().
    m_firstHeight = 0;
    m_lastHeight = 0;
    zetWatchEventObj(CRBTManager::instance());
    tableBody->reloadData();
    Global::trackPageview(QStringLiteral("ChimLorApp/指定联系人/号簿页"));
    PlayUtil::stop();
}

void ContactHomeController::viewDidDisappear(bool animated)
{
    PageBase::viewDidDisappear(animated);
    m_shown = false;
    // Under another page, a setting the user confirmed here goes on.
    if (!m_ownSetting.expired())
        return;
    // Reached when no setting of its own is running: the page stops listening and cancels the
    // operation registered under the setting name.
    zetNoWatchEventObj(CRBTManager::instance());
    CRBTManager::instance()->cancelWithName(CRBTManager::kOperSetting);
}

void ContactHomeController::didMoveToParentViewController(ViewController* parent)
{
    PageBase::didMoveToParentViewController(parent);
    // A non-null parent means the page is being added; the rest concerns removal while its own
    // setting runs.
    if (parent || m_ownSetting.expired())
        return;
    // Gone while its setting runs (its page locked, so not by the user), it
    // hears no more of it; the setting the user confirmed goes on.
    m_ownSetting.reset();
    zetNoWatchEventObj(CRBTManager::instance());
}

void ContactHomeController::setContactsCRBT(const TrackInfoPtr& trk)
{
    if (!SPProc::SP()->setContactCRBT_contacts(trk, m_curSelContact))
        return;
    // Kept weakly, so the page does not prolong the operation's life, and compared by identity in
    // onSetCRBT() to tell this setting from others.
    m_ownSetting = CRBTManager::instance()->registeredOperation(CRBTManager::kOperSetting);
    // Covered while a draft's check ran, it stopped listening; it hears its own setting still.
    if (!m_shown && !m_ownSetting.expired())
        zetWatchEventObj(CRBTManager::instance());
}

void ContactHomeController::onSetCRBT(const Notification& note)
{
    // A note without user info reads as an empty map, which gives a null operation and so counts
    // as not its own.
    const QVariantMap info = note.userInfo.value_or(QVariantMap());
    const CRBTOperationPtr operation = info.value(CRBTManager::kCRBTKeyOperation).value<CRBTOperationPtr>();
    const bool own = operation && operation == m_ownSetting.lock();
    // Covered, the picker takes only the setting it asked for.
    if (!m_shown && !own)
        return;
    // Any state other than starting ends the page's claim. It is dropped before the note is
    // handled, and a covered page stops listening at the same time.
    if (own && info.value(CRBTManager::kCRBTKeyState).toInt() != CRBTOperation::StateStarting) {
        m_ownSetting.reset();
        if (!m_shown)
            zetNoWatchEventObj(CRBTManager::instance());
    }
    handleSetCRBT(note);
}

// ---------------------------------------------------------------- address book

void ContactHomeController::addressUpdate()
{
    // Before the views exist there is nothing to refresh; viewDidLoad() fetches the contacts
    // itself.
    if (!isViewLoaded())
        return;
    m_contacts = ContactData::contactsArray(false);
    ++m_contactsGeneration; // a worker still building drops its result
    beforeSectionBuild();
    // Built directly on the main thread with the shared address book, so the sections are in place
    // before the selection and the tables are refreshed.
    m_sections.initData(m_contacts, AddressBook::instance());
    m_sections.applySmallImages();
    m_loading = false;
    if (!m_contacts.isEmpty()) {
        viewTip->hide();
        btnDone->setEnabled(true);
        txtSearch->setUserInteractionEnabled(true);
    }
    tableBody->show();
    setBodyEnabled(true);
    if (!m_curSelContact.isEmpty()) {
        QList<ABContactPtr> kept;
        // The selection is carried over by record id, since the reload may bring new contact
        // objects. With 3, 5 and 9 chosen and 5 deleted from the book, 3 and 9 stay chosen and are
        // marked again.
        for (const ABContactPtr& old : std::as_const(m_curSelContact)) {
            if (ABContactPtr now = LocalRecordManager::getContactWithRecID(old->recordID())) {
                now->setIsSel(true);
                kept.append(now);
            }
        }
        m_curSelContact = kept;
        relayoutStrip();
    }
    // Comes after the selection is replaced, because an emptied selection takes the strip section
    // away.
    tableBody->reloadData();
}

// ---------------------------------------------------------------- table

int ContactHomeController::sectionOffset() const
{
    // The sections that stand before the lettered ones. With a selection and frequent contacts
    // this is 2, so the first key is table section 2.
    return (m_curSelContact.isEmpty() ? 0 : 1) + (m_sections.frequentContacts.isEmpty() ? 0 : 1);
}

// Peels off the optional leading sections in the order strip, frequent, keys. With both present,
// section 3 becomes 1 and gives the contacts of the second key. Titles and index entries follow
// the same order and have to change with it.
QList<ABContactPtr> ContactHomeController::rowsOf(TableView* table, int section) const
{
    if (table == tableSearch)
        return m_sections.filteredArray;
    int s = section;
    if (!m_curSelContact.isEmpty()) {
        // The strip's single row is no contact, so it has none to give; the row count handles it
        // separately.
        if (s == 0)
            return {};
        --s;
    }
    if (!m_sections.frequentContacts.isEmpty()) {
        if (s == 0)
            return m_sections.frequentContacts;
        --s;
    }
    // A section number outside the keys gives an empty list instead of a failed lookup.
    if (s >= 0 && s < m_sections.contactKeys.size())
        return m_sections.sectionDics.value(m_sections.contactKeys.at(s));
    return {};
}

int ContactHomeController::numberOfSectionsInTableView(TableView* table)
{
    if (table == tableSearch)
        return 1;
    return sectionOffset() + int(m_sections.contactKeys.size());
}

int ContactHomeController::tableView_numberOfRowsInSection(TableView* table, int section)
{
    // The strip is one tall row however many contacts it shows.
    if (table == tableBody && section == 0 && !m_curSelContact.isEmpty())
        return 1;
    return int(rowsOf(table, section).size());
}

QString ContactHomeController::tableView_titleForHeaderInSection(TableView* table, int section)
{
    if (table == tableSearch)
        return QString();
    int s = section;
    if (!m_curSelContact.isEmpty()) {
        if (s == 0)
            return kSelHeader;
        --s;
    }
    if (!m_sections.frequentContacts.isEmpty()) {
        if (s == 0)
            return kFrequentHeader;
        --s;
    }
    return m_sections.contactKeys.value(s);
}

qreal ContactHomeController::tableView_heightForHeaderInSection(TableView* table, int)
{
    return table == tableSearch ? 0 : kSelHeaderHeight;
}

qreal ContactHomeController::tableView_heightForRowAtIndexPath(TableView* table, const IndexPath& path)
{
    // The strip's height comes from its last layout, so the layout has to report before the table
    // is reloaded.
    if (table == tableBody && path.section == 0 && !m_curSelContact.isEmpty())
        return m_selContentHeight;
    return kRowHeight;
}

QStringList ContactHomeController::sectionIndexTitlesForTableView(TableView* table)
{
    if (table == tableSearch)
        return {};
    // The search entry stands first and has no section, which puts every later title one ahead of
    // its section number.
    QStringList titles{kIndexSearch};
    if (!m_curSelContact.isEmpty())
        titles.append(kIndexSel);
    if (!m_sections.frequentContacts.isEmpty())
        titles.append(kIndexFrequent);
    titles.append(m_sections.contactKeys);
    return titles;
}

int ContactHomeController::tableView_sectionForSectionIndexTitle_atIndex(TableView* table, const QString&, int index)
{
    // The search entry scrolls to the top and names no section. With strip and frequent contacts
    // shown, the first key is title 3 and maps to section 2.
    if (index == 0) {
        table->setContentOffset(QPointF(0, 0));
        return -1;
    }
    return index - 1;
}

// Outside category 3 every contact may be chosen; there the manager decides for each one.
bool ContactHomeController::canChoose(const ABContactPtr& contact) const
{
    return !isSetContactCRBT() || CRBTManager::instance()->canContactSetCRBT(contact);
}

TableViewCell* ContactHomeController::tableView_cellForRowAtIndexPath(TableView* table, const IndexPath& path)
{
    if (table == tableBody && path.section == 0 && !m_curSelContact.isEmpty()) {
        // The strip has a reuse identifier of its own, which keeps its plain cells away from the
        // static_cast to UCContactCell below.
        TableViewCell* cell = table->dequeueReusableCell(QStringLiteral("SelContactCell"));
        if (!cell) {
            cell = new TableViewCell(QStringLiteral("SelContactCell"));
            cell->setSelectionStyle(TableViewCell::SelectionStyle::None);
            auto* bg = new View;
            bg->setBackgroundColor(QColor(241, 241, 242));
            cell->setBackgroundView(bg);
        }
        viewSelContact->setFrame(QRectF(0, 0, 290, m_selContentHeight));
        // There is one strip view, moved into whichever cell currently shows the strip. Qt hides a
        // widget when its parent changes, hence the show() after it.
        viewSelContact->setParent(cell->contentView());
        viewSelContact->show();
        return cell;
    }
    auto* cell = static_cast<UCContactCell*>(table->dequeueReusableCell(UCContactCell::kReuseIdentifier));
    if (!cell)
        cell = new UCContactCell;
    // value() gives null for a row past the end, and the binding is then skipped.
    const ABContactPtr contact = rowsOf(table, path.section).value(path.row);
    if (contact) {
        cell->bindData_contact(this, contact);
        cell->setEnableState(canChoose(contact));
    }
    return cell;
}

void ContactHomeController::tableView_didSelectRowAtIndexPath(TableView*, const IndexPath&)
{
    // A contact row acts through its cell's own tap; the strip row does nothing.
}

// Looks through the cells on screen, so null can also mean that the contact is scrolled out of
// view.
TableViewCell* ContactHomeController::cellOfContact(TableView* table, const ABContactPtr& contact) const
{
    for (TableViewCell* cell : table->visibleCells()) {
        if (auto* row = qobject_cast<UCContactCell*>(cell); row && row->contact() == contact)
            return row;
    }
    return nullptr;
}

// Updates the ticks in place without a reload. Both tables are covered because a contact can be
// visible in the list and in the search results.
void ContactHomeController::refreshVisibleCells()
{
    for (TableView* table : {tableBody, tableSearch}) {
        for (TableViewCell* cell : table->visibleCells()) {
            if (auto* row = qobject_cast<UCContactCell*>(cell))
                row->refreshSelState();
        }
    }
}

// ---------------------------------------------------------------- choosing

void ContactHomeController::Callback_onItemClick(const ABContactPtr& contact)
{
    txtTmp->resignFirstResponder();
    txtSearch->resignFirstResponder();
    // The single-choice modes keep at most one contact: a tap on another replaces the first, and a
    // tap on the chosen one clears it. The marks are set here whatever state the tapped contact
    // came with.
    if (m_isSetFriend || m_isAddFriend) {
        const ABContactPtr before = m_curSelContact.value(0);
        if (before)
            before->setIsSel(false);
        m_curSelContact.clear();
        if (before != contact) {
            contact->setIsSel(true);
            m_curSelContact.append(contact);
        }
        refreshVisibleCells();
        relayoutStrip();
        return;
    }
    // In the several-contact mode isSel already holds the state the tap asks for, while
    // m_curSelContact still holds the old selection.
    if (contact->isSel() && isSetContactCRBT()) {
        CRBTManager* manager = CRBTManager::instance();
        // The limit is tested on the selection as it would become, before the contact is added to
        // it.
        QList<ABContactPtr> wanted = m_curSelContact;
        wanted.append(contact);
        if (manager->isContactUserFull(wanted)) {
            // A refusal takes back the mark. The contact has not been added to the list yet, so
            // there is nothing else to undo, and the reload redraws its row.
            contact->setIsSel(false);
            tableBody->reloadData();
            manager->crbtContactsIsFullAlert();
            return;
        }
        if (!manager->canContactSetCRBT(contact)) {
            contact->setIsSel(false);
            tableBody->reloadData();
            manager->crbtCannotSettingVerifyingContactColorRingAlert();
            return;
        }
    }
    if (contact->isSel()) {
        // The same contact can be listed under frequent contacts and under its key, so it is added
        // once.
        if (!m_curSelContact.contains(contact))
            m_curSelContact.append(contact);
    } else {
        m_curSelContact.removeAll(contact);
    }
    relayoutStrip();
}

// The view is refreshed by the answer: the layout reports its height to CallBackOnLoadFinished(),
// which updates the cells or reloads the table.
void ContactHomeController::relayoutStrip()
{
    m_contactSelCreate.doCreateWithArr_onView(m_curSelContact, viewSelContact);
}

// Handles a tap on a contact in the strip, which takes it out of the selection.
// Callback_onItemClick(), with its nearly identical name, handles the list rows.
void ContactHomeController::CallBackOnItemClick(const ABContactPtr& contact)
{
    contact->setIsSel(false);
    m_curSelContact.removeAll(contact);
    relayoutStrip();
}

void ContactHomeController::CallBackOnLoadFinished(qreal h)
{
    // Done stays enabled with nothing chosen: it says "您尚未勾选!".
    m_selContentHeight = h;
    // Keeps the first height that is not 0, which is subtracted again when the strip disappears.
    if (m_firstHeight == 0)
        m_firstHeight = h;
    // The same height means no row has moved, so updating the ticks is enough and the table is not
    // reloaded.
    if (h == m_lastHeight && !m_curSelContact.isEmpty()) {
        refreshVisibleCells();
        return;
    }
    // The strip sits above the list, so its growth would push the rows away from the user's
    // finger. Scrolling by the same amount holds them still: growing from 60 to 120 at offset 200
    // gives 260, and shrinking back gives 200. When the strip appears or goes, its section header
    // counts too.
    const qreal y = tableBody->contentOffset().y();
    qreal offset = 0;
    if (h == 0)
        offset = y - m_firstHeight - kSelHeaderHeight;
    else if (m_lastHeight == 0)
        offset = y + (h - m_lastHeight) + kSelHeaderHeight;
    else if (h > m_lastHeight)
        offset = y + (h - m_lastHeight);
    else if (h < m_lastHeight)
        offset = y - (m_lastHeight - h);
    tableBody->reloadData();
    // A list shorter than the screen could give a negative maximum, and qBound() needs an upper
    // limit that is not below the lower one.
    tableBody->setContentOffset(QPointF(0, qBound(0.0, offset, std::max(0.0, tableBody->maximumOffset().y()))));
    m_lastHeight = h;
}

// ---------------------------------------------------------------- done

QString ContactHomeController::doneAlertMessage(int category) const
{
    const QString name = _curSelTrk ? _curSelTrk->trkName : QString();
    switch (category) {
    case 1:
        return QStringLiteral("是否将'%1'设置为所选联系人的来电铃声?").arg(name);
    case 2:
        return QStringLiteral("是否将'%1'设置为所选联系人的短信铃声?").arg(name);
    case 3:
        // An empty selection for a track that already has contacts means taking it away from them,
        // so the question asks about cancelling.
        if (isSetContactCRBT() && _curSelTrk->isContactColorRing() && m_curSelContact.isEmpty())
            return QStringLiteral("是否取消'%1'%2的联系人设置?").arg(name, kCrbtName);
        return QStringLiteral("是否将'%1'设置为所选联系人的%2?").arg(name, kCrbtName);
    // onDoneClick() returns before asking for any category outside 1 to 3.
    default:
        return QString();
    }
}

void ContactHomeController::onDoneClick()
{
    // The one case in which Done may go on with nothing chosen. It is false in both single-choice
    // modes, so the guard below also makes their use of first() valid.
    const bool clearingCallers = isSetContactCRBT() && _curSelTrk->isContactColorRing();
    if (!clearingCallers && m_curSelContact.isEmpty()) {
        showLoading_noticeDetail_autoHidde(false, QStringLiteral("您尚未勾选!"), true);
        return;
    }
    if (m_isSetFriend) {
        m_isSetFriend = false;
        // The id, target and action are copied now, because reSetSelData() clears all three and
        // may run before the delayed call.
        const int recordID = m_curSelContact.first()->recordID();
        const QPointer<QObject> target = m_templateTarget;
        const std::function<void(int)> action = m_templateAction;
        MainThread::callLater(this, kTargetDelayMs, [this, target, action, recordID] {
            // The target may have been destroyed during the delay, in which case the choice is
            // dropped.
            if (target && action)
                action(recordID);
            reSetSelData();
        });
        if (IPush* stack = IPush::_push())
            stack->doPopViewControllerAnimated(true);
        return;
    }
    if (m_isAddFriend) {
        m_isAddFriend = false;
        // Read before the reset below empties the selection.
        const int recordID = m_curSelContact.first()->recordID();
        reSetSelData();
        IRootPage::_root()->popToFriendDetialWithRecID(recordID);
        return;
    }
    Global::trackPageview(isStudioResult(_curSelTrk) ? QStringLiteral("高级Diy设置/设置选择/为TA人/设置确认")
                                                     : QStringLiteral("为TA人/设置确认"));
    const int category = Global::getCurrentSetupCategory();
    if (category < 1 || category > 3)
        return;
    // The category travels as the alert's tag, so the answer acts on what the question asked even
    // if the global category changes while the alert is open.
    auto* alert = new NormAlertView(QStringLiteral("提示"), doneAlertMessage(category), category, this,
                                    QStringLiteral("否"), QStringLiteral("是"));
    alert->show();
}

void ContactHomeController::normAlertView_clickedButtonWithTitle_tag(NormAlertView*, const QString& title, int tag)
{
    // Any other answer changes nothing and keeps the selection, so Done can be pressed again.
    if (title != QStringLiteral("是"))
        return;
    Global::trackPageview(isStudioResult(_curSelTrk) ? QStringLiteral("高级Diy设置/设置选择/为TA人/设置确认/完成")
                                                     : QStringLiteral("/为TA人/设置确认/完成"));
    switch (tag) {
    case 1: doSetCallRing(); break;
    case 2: doSetMsgRing(); break;
    case 3: doSetClRing(); break;
    default: break;
    }
}

void ContactHomeController::afterToneSetting(bool ok, bool)
{
    IRootPage* hub = IRootPage::_root();
    if (ok) {
        reSetSelData();
        // Back on the list, which offers to restart the home screen.
        if (hub->isControllerExist(QStringLiteral("RingListController")))
            hub->popToRingList();
        else if (hub->isControllerExist(QStringLiteral("LibHomeController")))
            hub->popToLibHome();
    } else {
        // One kind of build reports the failure in an alert; the other shows a short notice and
        // opens the install guide 400 ms later.
        if (Global::isDebVersion()) {
            showNormAlert_message_btnTitle(QStringLiteral("提示"), QStringLiteral("铃声设置失败"), QString());
        } else {
            showLoading_noticeDetail_autoHidde(false, QStringLiteral("铃声设置失败"), true);
            MainThread::callLater(this, kInstallGuideDelayMs, [this] { delayGotoInstallDebHome(); });
        }
        CMDs::CMD_record_point_upload_point(nullptr, Global::getCurrentSetupCategoryValOnFail(true));
        Global::trackEvent_action_label(
            QStringLiteral("铃声设置_%1_为TA人_%2")
                .arg(Global::getCurrentSetupCategoryName(),
                     isStudioResult(_curSelTrk) ? QStringLiteral("本地") : QStringLiteral("在线")),
            QStringLiteral("失败"), _curSelTrk ? _curSelTrk->trkName : QString());
        // The attempt may have stored a state from 1 to 4, which must not stand after a failure.
        Global::setRingtoneSetState(0);
    }
    // Either way the studio has nothing left to save and every page above
    // the bottom one leaves.
    if (IRootPage* hub = IRootPage::_root())
        hub->clearRingDiyFileName();
    if (IPush* stack = IPush::_push())
        stack->doPopAllViewControllerAnimated(true);
}

void ContactHomeController::doSetCallRing()
{
    // The result is true when every contact with a valid record id got its row, so a partly
    // successful setting takes the failure path. Passing false for isUpdate also gives each
    // contact a friend template.
    const bool ok = RingtoneSet::shared()->doSetRingtone_trk_isUpdate(m_curSelContact, _curSelTrk, false);
    afterToneSetting(ok, true);
}

void ContactHomeController::doSetMsgRing()
{
    const bool ok = RingtoneSet::shared()->doSetMessagetone_trk_isUpdate(m_curSelContact, _curSelTrk, false);
    afterToneSetting(ok, false);
}

void ContactHomeController::doSetClRing()
{
    // Held by the callback too, so the answer applies to this track even if the page is bound to
    // another one meanwhile.
    const TrackInfoPtr trk = _curSelTrk;
    // A track without a record id, or one not flagged as personal, has no registration to ask
    // about and is set at once.
    if (!trk || trk->trkRecordID.isEmpty() || !trk->isPersonalCRBT) {
        setContactsCRBT(trk);
        return;
    }
    // A draft's registration is asked after now, not when the picker
    // opened: the carrier may have let it go meanwhile.
    lockWholeView();
    QPointer<ContactHomeController> self(this);
    DraftRegistration::ask(trk, this, [self, trk](DraftRegistration::Place place) {
        // Comes before the outcome is examined, so every answer gives the page back to the user.
        self->unlockView();
        switch (place) {
        case DraftRegistration::InLibrary:
        case DraftRegistration::Aside:
            self->setContactsCRBT(trk);
            return;
        case DraftRegistration::Gone:
            // Uploaded again when it is next set, from where the setting began.
            trk->isPersonalCRBT = false;
            // Saved to disk at once, so the cleared flag also holds after a restart.
            LocalRecordManager::saveDIYToDisk();
            self->showNormAlert_message_btnTitle(QStringLiteral("提示"), DraftRegistration::kGoneMessage,
                                                 QStringLiteral("知道了"));
            self->popBackToCrbtSettingOrigin();
            return;
        // Without a clear answer nothing is changed: the flag and the selection stay, and the user
        // can press Done again.
        default:
            self->showNormAlert_message_btnTitle(QStringLiteral("提示"), DraftRegistration::kUnansweredMessage,
                                                 QStringLiteral("知道了"));
            return;
        }
    });
}

// ---------------------------------------------------------------- search

bool ContactHomeController::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        // The press is swallowed, so the field does not take focus while it is still in the table
        // header. beginSearchMode() focuses it after the bar has moved.
        if (txtSearch && watched == txtSearch->editor() && m_isFirstBeginEditing) {
            beginSearchMode();
            return true;
        }
        if (watched == viewMask) {
            onBgClick();
            return true;
        }
        if (watched == controlBg) {
            onControlBgClick();
            return true;
        }
    }
    return PageBase::eventFilter(watched, event);
}

void ContactHomeController::beginSearchMode()
{
    if (!m_isFirstBeginEditing)
        return;
    m_isFirstBeginEditing = false;
    const qreal h = Global::maxContentScreenHeight();
    // The 50-high top bar slides out and the body grows by the same 50, so the list takes up the
    // space.
    Animation::origin(viewTop, QPointF(0, -50), kSlideSeconds);
    Animation::frame(viewBody, QRectF(0, 0, 320, h), kSlideSeconds);
    Animation::frame(tableBody, QRectF(0, 0, 320, h), kSlideSeconds);
    // Narrowed on the right by 29, from 266 to 237; the field shrinks and the right cap and clear
    // button move by the same amount.
    Animation::frame(imgSearch_m, imgSearch_m->frame().adjusted(0, 0, -kSearchShift, 0), kSlideSeconds);
    Animation::frame(txtSearch, txtSearch->frame().adjusted(0, 0, -kSearchShift, 0), kSlideSeconds);
    Animation::origin(imgSearch_r, imgSearch_r->frame().topLeft() - QPointF(kSearchShift, 0), kSlideSeconds);
    Animation::origin(btnSearchClear, btnSearchClear->frame().topLeft() - QPointF(kSearchShift, 0), kSlideSeconds);
    Animation::origin(btnSearchCancel, btnSearchCancel->frame().topLeft() - QPointF(kCancelShift, 0), kSlideSeconds);
    // Brings the table header to the top, where the bar lands when it is moved into the body, so
    // the change of parent does not show as a jump.
    tableBody->setContentOffset(QPointF(0, 0));
    txtTmp->becomeFirstResponder();
    MainThread::callLater(this, kSettleMs, [this] {
        // Cancelled within the delay; leaveSearchMode() has its own callback for putting the views
        // back.
        if (m_isFirstBeginEditing)
            return;
        viewSearchBar->setParent(viewBody);
        viewSearchBar->setFrame(QRectF(0, 0, 320, 50));
        viewSearchBar->show();
        // Covers the list below the 50-high search bar until something is typed.
        viewMask->setParent(viewBody);
        viewMask->setFrame(QRectF(0, 50, 320, 410 + Global::adaptiveScreenHeith()));
        viewMask->show();
        txtSearch->becomeFirstResponder();
    });
}

// Swaps what lies under the search bar: results while there is text, the mask when there is none.
// Each view's parent tells whether it is attached at the moment.
void ContactHomeController::textFieldEditChanged()
{
    const QString text = txtSearch->text();
    if (!text.isEmpty()) {
        m_curSearchText = text;
        btnSearchClear->show();
        if (viewMask->parentWidget() == viewBody)
            View::removeFromSuperview(viewMask);
        viewSearch->setParent(viewBody);
        viewSearch->setFrame(QRectF(0, 50, 320, 410 + Global::adaptiveScreenHeith()));
        viewSearch->show();
        m_sections.doSearch(m_curSearchText);
        tableSearch->reloadData();
    } else {
        btnSearchClear->hide();
        if (viewSearch->parentWidget() == viewBody)
            View::removeFromSuperview(viewSearch);
        // leaveSearchMode() also empties the field and arrives here, but with the flag already
        // back to true, so the mask is not put up again.
        if (!m_isFirstBeginEditing) {
            viewMask->setParent(viewBody);
            viewMask->show();
        }
    }
}

void ContactHomeController::onClearClick()
{
    txtSearch->setText(QString());
    btnSearchClear->hide();
    // Gives the same result if the text change has already led here, so the views are right either
    // way.
    textFieldEditChanged();
    txtSearch->becomeFirstResponder();
}

void ContactHomeController::onCancelClick()
{
    leaveSearchMode();
}

void ContactHomeController::onBgClick()
{
    leaveSearchMode();
}

// Closes the keyboard but stays in search mode with its results. Dragging the result list does the
// same.
void ContactHomeController::onControlBgClick()
{
    txtTmp->resignFirstResponder();
    txtSearch->resignFirstResponder();
}

void ContactHomeController::leaveSearchMode()
{
    if (m_isFirstBeginEditing)
        return;
    // Set before the field is emptied below, because textFieldEditChanged() reads it to decide
    // about the mask.
    m_isFirstBeginEditing = true;
    btnSearchClear->hide();
    const qreal h = Global::maxContentScreenHeight();
    Animation::origin(viewTop, QPointF(0, 0), kSlideSeconds);
    Animation::frame(viewBody, QRectF(0, 50, 320, h - 50), kSlideSeconds);
    Animation::frame(tableBody, QRectF(0, 0, 320, h - 50), kSlideSeconds);
    // The pieces go back to fixed rectangles instead of adding the shifts again, so leaving in the
    // middle of the opening slide can't leave them displaced.
    Animation::frame(imgSearch_m, kSearchMiddle, kSlideSeconds);
    Animation::frame(txtSearch, kSearchField, kSlideSeconds);
    Animation::origin(imgSearch_r, kSearchRight.topLeft(), kSlideSeconds);
    Animation::origin(btnSearchClear, kSearchClear.topLeft(), kSlideSeconds);
    Animation::origin(btnSearchCancel, QPointF(323, 10), kSlideSeconds);
    txtTmp->resignFirstResponder();
    txtSearch->resignFirstResponder();
    txtSearch->setText(QString());
    MainThread::callLater(this, kSettleMs, [this] {
        // Search was started again within the delay, so the bar and the mask must stay where they
        // are.
        if (!m_isFirstBeginEditing)
            return;
        View::removeFromSuperview(viewMask);
        View::removeFromSuperview(viewSearch);
        // Back into the table header, so that the bar scrolls with the list again.
        viewSearchBar->setParent(viewTableBodyHead);
        viewSearchBar->setFrame(QRectF(0, 0, 320, 50));
        viewSearchBar->show();
    });
}
