/*
 * Runs the detail page of one friend, or of a template: picture, name, phone numbers and three
 * tone rows, each with a play and a set button. bindData_templateInfo takes what to show, and
 * showTemplateOrContact puts the matching record id into Global's selected id, which fillRows and
 * readRow then read to fill the rows. Menus and alerts answer by button title and alert tag, and
 * the row last chosen for setting is kept in m_editState for those answers. Results from other
 * pages arrive through Global's ringtone set state, picked up in viewDidAppear. A new picture goes
 * through m_lastSelImg into saveAvatar, which uploads it for the user's own template and otherwise
 * stores it in the address book.
 */
#include "ringtones/pages/FriendDetailController.h"

#include "shell/TopBar.h"

#include "contacts/ABContact.h"
#include "contacts/ContactData.h"
#include "ringtones/RingtoneIndex.h"
#include "ringtones/RingtoneRecord.h"
#include "ringtones/RingtoneSet.h"
#include "ringtones/RingtonesManager.h"

#include "core/CMDHelper.h"
#include "core/CMDs.h"
#include "core/Global.h"
#include "core/LocalRecordManager.h"
#include "core/UserInfo.h"
#include "crbt/CRBTManager.h"
#include "crbt/CRBTOperation.h"
#include "crbt/SPProc.h"
#include "crbt/SPProcGeneral.h"
#include "playback/PlayUtil.h"
#include "shell/IPush.h"
#include "shell/IRootPage.h"
#include "shell/ZETActionSheet.h"

#include "platform/AddressBook.h"
#include "platform/AtomicFile.h"
#include "platform/ImageBytes.h"
#include "platform/ImagePicker.h"
#include "platform/MainThread.h"
#include "platform/ui/Button.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"

#include <QDir>
#include <QFileInfo>

using namespace plat;

namespace {

const QString kCrbtName = QStringLiteral("彩铃");
// The menu texts below are both the labels shown and the keys that actionSheet_clickedButtonTitle
// compares, so showing and matching must go on using the same constants.
const QString kCancel = QStringLiteral("取消");
const QString kOnline = QStringLiteral("在线铃声");
const QString kLocal = QStringLiteral("本地铃声");
const QString kRestore = QStringLiteral("恢复默认");
const QString kSetContact = QStringLiteral("设定联系人");
const QString kChangeContact = QStringLiteral("更换联系人");
const QString kClearContact = QStringLiteral("清除联系人");
const QString kSysIcon = QStringLiteral("系统头像");
const QString kAlbum = QStringLiteral("手机相册");
const QString kCamera = QStringLiteral("拍照上传");
const QString kTemplateMenu = QStringLiteral("好友管理/好友详细页/系统模板/模板菜单");
constexpr int kReencodeMs = 200;
constexpr int kFailToastMs = 400;
constexpr int kInstallGuideMs = 1000;

// Base64 in lines of 76 characters.
QString base64Lines(const QByteArray& bytes)
{
    const QByteArray text = bytes.toBase64();
    QString out;
    for (qsizetype i = 0; i < text.size(); i += 76) {
        // The break goes before every line but the first, so the text never ends in one. 100 bytes
        // give 136 characters: a line of 76, a break, then a line of 60. Empty input gives an
        // empty string.
        if (i > 0)
            out.append(QStringLiteral("\r\n"));
        out.append(QString::fromLatin1(text.mid(i, 76)));
    }
    return out;
}

QString phoneLabelText(const QString& label)
{
    if (label == AddressBook::kMobileLabel || label == AddressBook::kIPhoneLabel)
        return QStringLiteral("手机");
    if (label == AddressBook::kHomeLabel)
        return QStringLiteral("住宅");
    if (label == AddressBook::kWorkLabel)
        return QStringLiteral("工作");
    if (label == AddressBook::kMainLabel)
        return QStringLiteral("主要");
    // A label outside the known ones is shown as it stands; only an empty one gets the general
    // word.
    return label.isEmpty() ? QStringLiteral("电话") : label;
}

// The tone's file, a built-in tone's made first if the device lacks it.
QString tonePath(const RingtoneRecordPtr& record)
{
    // No record gives an empty path, which onPlayClick treats like a file that does not exist.
    if (!record)
        return QString();
    RingtoneIndex::shared()->prepareToneFile(*record);
    return record->ringtonePath();
}

} // namespace

FriendDetailController::FriendDetailController(QObject* parent) : PageBase(parent) {}

FriendDetailController::~FriendDetailController()
{
    // The request was given this page as its receiver, so it is cancelled before the page is gone.
    if (m_cmdSetUserInfo)
        m_cmdSetUserInfo->cancelConnect();
}

QString FriendDetailController::iconFilePath()
{
    return Global::getPathWithLibrary(QStringLiteral("%1/Local").arg(QStringLiteral("VornKepSetup_Caches")))
        + QStringLiteral("/icon.png");
}

// Puts the state in brackets after the name: a track "A" with diystate 4 reads "A[审核失败]". States
// 1, 3 and 31 share a text that depends on sourcetype, and an unlisted state leaves the bare name.
// trk must not be null; fillCrbtRow tests it before each call.
QString FriendDetailController::crbtTitleWithTrk(const TrackInfoPtr& trk)
{
    QString state;
    switch (trk->diystate) {
    case 0: state = QStringLiteral("%1下线").arg(kCrbtName); break;
    case 1:
    case 3:
    case 31: state = trk->sourcetype == 1 ? QStringLiteral("正在审核") : QStringLiteral("正在设置"); break;
    case 4: state = QStringLiteral("审核失败"); break;
    default: return trk->trkName;
    }
    return trk->trkName + QStringLiteral("[%1]").arg(state);
}

void FriendDetailController::buildViews()
{
    const qreal h = Global::maxContentScreenHeight();
    TopBar::build(this, [this] { popBackPage(); });
    lblTopTitle->setFrame(QRectF(60, 0, 200, 50));
    viewBody = new ScrollView(view(), QRectF(0, 50, 320, h - 50));
    View* body = viewBody->contentView();
    viewDetail = new View(body, QRectF(0, 0, 320, 114));
    imgIcon = new ImageView(viewDetail, QRectF(14, 20, 64, 64));
    lblName = new Label(viewDetail, QRectF(14, 88, 70, 18));
    lblName->setFont(Fonts::system(13));
    lblName->setAlignment(Qt::AlignCenter);
    btnEdit = new Button(viewDetail, QRectF(262, 8, 50, 28));
    btnEdit->setBackgroundImage(QStringLiteral("btn_bg_1.png"));
    btnEdit->setTitle(QStringLiteral("编辑"));
    btnEdit->setTitleColor(QColor(0x2a, 0x9d, 0xf4));
    btnEdit->setFont(Fonts::system(13));
    btnEdit->addTarget(Action(this, [this] { onEditClick(); }));
    viewPhoneList = new View(viewDetail, QRectF(89, 40, 200, 60));

    static const QString titles[3] = {QStringLiteral("来电铃声："), QStringLiteral("短信铃声："),
                                      QStringLiteral("%1：").arg(kCrbtName)};
    // The row index is the tag used all over the page: 0 for the incoming call tone, 1 for the
    // message tone, 2 for the ring-back tone. Rows are 48 high and start 56 apart, at 124, 180 and
    // 236, which leaves gaps of 8.
    for (int row = 0; row < 3; ++row) {
        const qreal y = 124 + row * 56;
        auto* line = new View(body, QRectF(10, y, 300, 48));
        line->setBackgroundColor(QColor(255, 255, 255, 200));
        line->setCornerRadius(6);
        auto* title = new Label(line, QRectF(10, 4, 120, 18));
        title->setFont(Fonts::system(13));
        title->setTextColor(QColor(90, 90, 90));
        title->setText(titles[row]);
        lblRows[row] = new Label(line, QRectF(10, 24, 180, 20));
        lblRows[row]->setFont(Fonts::system(14));
        btnPlays[row] = new Button(line, QRectF(196, 9, 30, 30));
        btnPlays[row]->setImage(QStringLiteral("list_btn_play.png"));
        btnPlays[row]->setImage(QStringLiteral("list_btn_pause.png"), Button::Selected);
        btnPlays[row]->addTarget(Action(this, [this, row] { onPlayClick(row); }));
        btnSets[row] = new Button(line, QRectF(236, 9, 56, 30));
        btnSets[row]->setBackgroundImage(QStringLiteral("btn_bg_1.png"));
        btnSets[row]->setTitle(QStringLiteral("更换"));
        btnSets[row]->setTitleColor(QColor(0x2a, 0x9d, 0xf4));
        btnSets[row]->setTitleColor(QColor(170, 170, 170), Button::Disabled);
        btnSets[row]->setFont(Fonts::system(13));
        btnSets[row]->addTarget(Action(this, [this, row] { onSetClick(row); }));
    }
    // The content is one point taller than the scroll view's own height of h - 50.
    viewBody->setContentSize(QSizeF(320, h - 50 + 1));
}

void FriendDetailController::viewDidLoad()
{
    PageBase::viewDidLoad();
    buildViews();
}

// ---------------------------------------------------------------- showing

void FriendDetailController::bindData_templateInfo(const ABContactPtr& contact, const TemplateInfoPtr& templateInfo)
{
    // Called for its effect: the labels and buttons filled below are made in buildViews, which
    // runs when the view loads.
    view();
    // The id that addressUpdate will look up after a change of the address book. The contact's own
    // id comes first, then the template's, and 0 means there is nothing to follow.
    m_updateAddressID = (contact && contact->recordID() != 0) ? contact->recordID()
                                                             : (templateInfo ? templateInfo->recordID : 0);
    m_contact = contact;
    m_templateInfo = templateInfo;
    showTemplateOrContact(m_flagOnAddressChanged);
    // The flag counts for one binding only. Left set, it would keep the edit menu from opening at
    // the next ordinary binding of a template without a contact.
    m_flagOnAddressChanged = false;
}

// A template wins over a contact when both are set. Each branch must set the selected id before
// fillRows runs, since the rows are read by that id: -1 for the user's own defaults, 0 for a
// template without a contact, otherwise the record id.
void FriendDetailController::showTemplateOrContact(bool fromAddressChange)
{
    if (m_templateInfo) {
        Global::trackPageview(QStringLiteral("好友管理/好友详细页/系统模板"));
        TemplateInfoPtr t = m_templateInfo;
        lblName->setText(t->displayName);
        lblTopTitle->setText(t->displayName);
        if (t->smallImg.isNull() && !t->iconPath.isEmpty())
            t->smallImg = QImage(); // the named picture stands in below
        if (t->tid == -1) {
            const auto user = Global::getUserInfo();
            setPicture(user && !user->IMG().isNull() ? user->IMG() : t->smallImg);
            Global::setSelRecoID(-1);
            showPhoneList(nullptr, true);
            lblTopTitle->setText(QStringLiteral("我的默认铃声设置"));
        } else if (t->recordID <= 0) {
            setPicture(t->smallImg);
            Global::setSelRecoID(0);
            showPhoneList(nullptr, false);
            // A template without a contact can do nothing until one is chosen, so the menu opens
            // by itself, posted so that it comes after this binding has finished. A rebinding
            // caused by the address book does not open it.
            if (!fromAddressChange)
                MainThread::post(this, [this] { onEditClick(); });
        } else {
            Global::setSelRecoID(t->recordID);
            const ABContactPtr c = LocalRecordManager::getContactWithRecID(t->recordID);
            // If the address book no longer has the contact, the template's own name and picture
            // stay, and showPhoneList gets null and shows its blank line.
            if (c) {
                lblName->setText(c->displayName());
                lblTopTitle->setText(c->displayName());
                // A contact with only a full picture lends it as the small one, which is then
                // copied to the template as well.
                if (c->smallImg().isNull() && !c->image().isNull())
                    c->setSmallImg(c->image());
                t->smallImg = c->smallImg();
            }
            setPicture(t->smallImg);
            showPhoneList(c, false);
        }
    } else if (m_contact) {
        Global::trackPageview(QStringLiteral("好友管理/好友详细页/好友联系人"));
        Global::setSelRecoID(m_contact->recordID());
        lblName->setText(m_contact->contactName());
        lblTopTitle->setText(m_contact->contactName());
        setPicture(m_contact->smallImg());
        showPhoneList(m_contact, false);
    }
    unselectPlayButtons();
    fillRows();
    // Comes after fillRows, since onEnable switches the row buttons back on. For a template
    // without a contact only the edit button stays on, because its menu is the way to choose one.
    if (m_templateInfo && m_templateInfo->tid != -1 && m_templateInfo->recordID <= 0) {
        onDisable();
        btnEdit->setEnabled(true);
    } else {
        onEnable();
    }
}

void FriendDetailController::setPicture(const QImage& picture)
{
    if (!picture.isNull())
        imgIcon->setImage(QPixmap::fromImage(picture));
    else if (m_templateInfo && !m_templateInfo->iconPath.isEmpty())
        imgIcon->setImageNamed(m_templateInfo->iconPath);
    else
        imgIcon->setImageNamed(QStringLiteral("default_pic_p.png"));
}

// With a template set, m_contact is not consulted: a template without a record id gives null even
// if a contact was passed too. A bound template is looked up afresh at each call, so the result
// can also be null once the contact is gone.
ABContactPtr FriendDetailController::boundContact() const
{
    if (m_templateInfo)
        return m_templateInfo->recordID > 0 ? LocalRecordManager::getContactWithRecID(m_templateInfo->recordID) : nullptr;
    return m_contact;
}

void FriendDetailController::fillRows()
{
    const int sel = Global::getSelRecoID();
    // Cleared before any branch, so that a row left blank cannot play the tone of whoever was
    // shown before.
    m_telRingPath.clear();
    m_msgRingPath.clear();
    m_crbtRing.reset();
    if (sel == -1) {
        const RingtoneRecordPtr tel = RingtonesManager::defaultRingtone();
        const RingtoneRecordPtr msg = RingtonesManager::defaultRingtoneOnMsg();
        lblRows[0]->setText(tel ? tel->displayName : QString());
        m_telRingPath = tonePath(tel);
        lblRows[1]->setText(msg ? msg->displayName : QString());
        m_msgRingPath = tonePath(msg);
        fillCrbtRow();
        return;
    }
    // No contact is selected, so the rows are blanked and their buttons switched off. The edit
    // button is left alone.
    if (sel <= 0) {
        for (int row = 0; row < 3; ++row) {
            lblRows[row]->setText(QString());
            btnSets[row]->setEnabled(false);
            btnPlays[row]->setEnabled(false);
        }
        return;
    }
    readRow(0);
    readRow(1);
    fillCrbtRow();
}

void FriendDetailController::fillCrbtRow()
{
    // The user's own template shows the default tone. Others look for a tone set for the person's
    // numbers first and fall back on the default, so m_crbtRing always holds what the play button
    // of row 2 would play, or null.
    CRBTManager* manager = CRBTManager::instance();
    if (m_templateInfo && m_templateInfo->tid == -1) {
        m_crbtRing = manager->defaultColorRing();
        lblRows[2]->setText(m_crbtRing ? crbtTitleWithTrk(m_crbtRing) : QStringLiteral("默认铃声"));
        return;
    }
    m_crbtRing.reset();
    // A template without its contact has no tone of its own.
    if (m_templateInfo && m_templateInfo->recordID <= 0) {
        lblRows[2]->setText(QString());
        return;
    }
    // A bare contact is looked up by its own numbers too.
    if (const ABContactPtr person = boundContact())
        m_crbtRing = manager->colorRingOfTelNums(ContactData::getAllPhoneNumbersWithContact(person));
    // The fallback is assigned inside the condition below: the row then reads "默认彩铃" in place of a
    // track name, yet m_crbtRing is set and the default can be played.
    if (m_crbtRing) {
        lblRows[2]->setText(crbtTitleWithTrk(m_crbtRing));
    } else if ((m_crbtRing = manager->defaultColorRing())) {
        lblRows[2]->setText(QStringLiteral("默认%1").arg(kCrbtName));
    } else {
        lblRows[2]->setText(QString());
    }
}

ZetEventTable FriendDetailController::zetGetEventCallbacks()
{
    using C = FriendDetailController;
    // A fresh list, a setting and a deletion all lead to the same handler, since each can change
    // which tone the row should show.
    static const ZetEventTable table = {
        {CRBTManager::kOperGetColorRingList, ZetEcbParam::initWithSEL_Range(&C::handleColorRingsChanged, 0)},
        {CRBTManager::kOperSetting, ZetEcbParam::initWithSEL_Range(&C::handleColorRingsChanged, 0)},
        {CRBTManager::kOperDelColorRing, ZetEcbParam::initWithSEL_Range(&C::handleColorRingsChanged, 0)},
    };
    return table;
}

void FriendDetailController::handleColorRingsChanged(const plat::Notification& note)
{
    const CRBTOperationPtr op =
        note.userInfo.value_or(QVariantMap()).value(CRBTManager::kCRBTKeyOperation).value<CRBTOperationPtr>();
    // An operation that is only starting has changed nothing yet. A notification without user info
    // or without an operation gives a null pointer and ends here too.
    if (!op || op->state() == CRBTOperation::StateStarting)
        return;
    // Deletions report on their worker; the row is shown from the main thread,
    // also while another page covers this one (a tone set for the friend there).
    QPointer<FriendDetailController> self(this);
    // The tests run inside the posted call, because by then the page may have been destroyed. A
    // page not loaded or not yet bound has no row to fill.
    MainThread::post(this, [self] {
        if (self && self->isViewLoaded() && (self->m_templateInfo || self->m_contact))
            self->fillCrbtRow();
    });
}

// Reads row 0 or 1 for the selected id; other rows are ignored, as fillCrbtRow serves row 2. It
// also notes whether the tone is the system default, which decides in onSetClick whether restoring
// is offered, so it must run again after a tone changes.
void FriendDetailController::readRow(int row)
{
    const int sel = Global::getSelRecoID();
    if (row == 0) {
        const RingtoneRecordPtr record = RingtoneSet::shared()->ringRecordWithRecoID(sel);
        m_isSysTeltone = record->isSysDefault;
        lblRows[0]->setText(record->displayName);
        m_telRingPath = tonePath(record);
    } else if (row == 1) {
        const RingtoneRecordPtr record = RingtoneSet::shared()->msgRecordWithRecoID(sel);
        m_isSysMsgtone = record->isSysDefault;
        lblRows[1]->setText(record->displayName);
        m_msgRingPath = tonePath(record);
    }
}

QStringList FriendDetailController::phoneListTexts() const
{
    // Read back from the labels themselves, so the result is what the page shows and not what the
    // contact holds.
    QStringList texts;
    for (auto* label : viewPhoneList->findChildren<Label*>())
        texts.append(label->text());
    return texts;
}

void FriendDetailController::showPhoneList(const ABContactPtr& contact, bool ownTemplate)
{
    // Only direct children are listed, because deleting one also deletes what it contains, and a
    // deeper list would then hold dead pointers. They are deleted at once, so phoneListTexts finds
    // no old labels beside the new ones.
    for (QWidget* child : viewPhoneList->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        delete child;
    QStringList lines;
    const QStringList phones = contact && contact->recordID() >= 1 ? contact->phoneArray() : QStringList();
    if (!phones.isEmpty()) {
        // The labels may be fewer than the numbers: value(i) then gives an empty string, which
        // phoneLabelText turns into the general word.
        const QStringList labels = contact->phoneLabels();
        for (int i = 0; i < phones.size(); ++i)
            lines.append(QStringLiteral("%1：%2").arg(phoneLabelText(labels.value(i)), phones[i]));
    } else if (ownTemplate && Global::getUserInfo() && !Global::getUserInfo()->mobile().isEmpty()) {
        // The user's own number is shown only when istruemobile is 1; otherwise the line says it
        // is not verified.
        const auto user = Global::getUserInfo();
        lines.append(QStringLiteral("%1：%2").arg(QStringLiteral("手机"),
                                                   user->istruemobile() == 1 ? user->mobile() : QStringLiteral("未验证")));
    } else {
        lines.append(QStringLiteral("%1：").arg(QStringLiteral("手机")));
    }
    // Never 0, since each branch above adds at least one line, so the division by count below is
    // sound.
    const int count = int(lines.size());
    const qreal areaHeight = count < 5 ? 114 : 20 * count + 34;
    // Integer division: 1, 2, 3 or 4 lines give 24, 12, 8 or 6, which lifts a short list a little
    // above the middle. One line lands at (114 - 24 - 22) / 2 = 34, two at (114 - 12 - 44) / 2 =
    // 29. The height 22 * count - 10 ends exactly at the last 12 point label.
    const qreal k = count < 5 ? 24 / count : 0;
    viewDetail->setSize(QSizeF(320, areaHeight));
    viewPhoneList->setFrame(QRectF(89, (areaHeight - k - 22 * count) / 2, 200, 22 * count - 10));
    for (int i = 0; i < count; ++i) {
        auto* label = new Label(viewPhoneList, QRectF(0, i * 22, 200, 12));
        label->setFont(Fonts::system(12));
        label->setTextColor(Qt::black);
        label->setText(lines[i]);
        label->show();
    }
}

void FriendDetailController::unselectPlayButtons()
{
    for (Button* b : btnPlays)
        b->setSelected(false);
}

void FriendDetailController::onEnable()
{
    // Everything is switched on first and the ring-back button taken back last; the other way
    // round the loop would undo the refusal.
    btnEdit->setEnabled(true);
    viewBody->setUserInteractionEnabled(true);
    for (int row = 0; row < 3; ++row) {
        btnSets[row]->setEnabled(true);
        btnPlays[row]->setEnabled(true);
    }
    // A bare contact is gated on its own numbers, like a bound template.
    if (!CRBTManager::instance()->canContactSetCRBT(boundContact()))
        btnSets[2]->setEnabled(false);
}

void FriendDetailController::onDisable()
{
    btnEdit->setEnabled(false);
    for (int row = 0; row < 3; ++row) {
        btnSets[row]->setEnabled(false);
        btnPlays[row]->setEnabled(false);
    }
}

// ---------------------------------------------------------------- appearing

void FriendDetailController::viewDidAppear(bool animated)
{
    PageBase::viewDidAppear(animated);
    Global::trackPageview(QStringLiteral("好友管理/好友详细页"));
    // Registered for as long as the page is on screen; viewDidDisappear removes it under the same
    // name.
    PlayUtil::addDelegate_forMode(this, delegateName());
    // Applied again at each appearance, because viewDidDisappear switches everything on whatever
    // is shown.
    if (m_templateInfo && m_templateInfo->tid != -1 && m_templateInfo->recordID <= 0) {
        onDisable();
        btnEdit->setEnabled(true);
    } else {
        onEnable();
    }
    // The outcome of a tone setting: 1 and 3 are successes, 2 and 4 failures, and 5 asks for the
    // page to be filled again. Each case puts the state back to 0 first, so that one outcome is
    // not reported again at the next appearance.
    switch (Global::getRingtoneSetState()) {
    case 1:
    case 3: {
        Global::setRingtoneSetState(0);
        auto* alert = new NormAlertView(QStringLiteral("提示"),
                                        QStringLiteral("铃声设置成功！是否立即进行桌面刷新生效该条铃声？"), kTagRestart,
                                        this, QStringLiteral("否"), QStringLiteral("是"));
        alert->show();
        break;
    }
    case 2:
    case 4:
        Global::setRingtoneSetState(0);
        MainThread::callLater(this, kFailToastMs, [] {
            showLoading_noticeDetail_autoHidde(false, QStringLiteral("铃声设置失败"), true);
        });
        // One kind of installation gets an alert at once. The other has the page locked for a
        // second, long enough for the failure notice at 400 ms to appear, before
        // delayGotoInstallDebHome runs.
        if (Global::isDebVersion()) {
            showNormAlert_message_btnTitle(QStringLiteral("提示"), QStringLiteral("铃声设置失败"), QString());
        } else {
            view()->setUserInteractionEnabled(false);
            MainThread::callLater(this, kInstallGuideMs, [this] { delayGotoInstallDebHome(); });
        }
        break;
    case 5:
        Global::setRingtoneSetState(0);
        bindData_templateInfo(m_contact, m_templateInfo);
        break;
    default:
        break;
    }
}

void FriendDetailController::viewDidDisappear(bool animated)
{
    PageBase::viewDidDisappear(animated);
    onEnable();
    PlayUtil::stop();
    PlayUtil::removeDelegateForMode(delegateName());
    // With the play delegate removed, OnPlayFinished no longer comes for this page, so the buttons
    // are reset by hand.
    unselectPlayButtons();
}

void FriendDetailController::popBackPage()
{
    popBack();
}

void FriendDetailController::didMoveToParentViewController(plat::ViewController* parent)
{
    PageBase::didMoveToParentViewController(parent);
    // The ring-back tone row follows the carrier's list for as long as the page is stacked.
    if (parent)
        zetWatchEventObj(CRBTManager::instance());
    else
        zetNoWatchEventObj(CRBTManager::instance());
    // Only a page leaving its parent, and only one whose onSetClick took the category, has
    // something to give back.
    if (parent || !_category.held())
        return;
    // However the page went, the tone it was setting for its contact is no
    // longer chosen: the category it found goes back and the edit ends.
    _category.giveBack();
    Global::setEditRingtoneState(false);
}

void FriendDetailController::addressUpdate()
{
    if (!isViewLoaded())
        return;
    // The contact still exists, so the page is bound again with fresh data. A page showing a
    // template passes no contact, as the template finds its own by record id; the flag keeps the
    // edit menu shut.
    if (const ABContactPtr c = LocalRecordManager::getContactWithRecID(m_updateAddressID); c && m_updateAddressID != 0) {
        m_flagOnAddressChanged = true;
        bindData_templateInfo(m_templateInfo ? ABContactPtr() : c, m_templateInfo);
        return;
    }
    if (m_updateAddressID == 0)
        return;
    // The contact was followed and is gone, so the template becomes one without a contact.
    if (m_templateInfo)
        m_templateInfo->recordID = 0;
    // The page closes only if it is on top of the stack; under another page it stays where it is.
    IPush* stack = IPush::_push();
    if (stack && stack->currentController() == this)
        popBackPage();
}

// ---------------------------------------------------------------- menus

void FriendDetailController::showMenu(const QString& pageView, const QStringList& entries)
{
    if (!pageView.isEmpty())
        Global::trackPageview(pageView);
    // The choice comes back to actionSheet_clickedButtonTitle as the entry's text. An empty
    // pageView opens the menu without counting a page view.
    auto* sheet = new ZETActionSheet(QString(), this, kCancel, entries);
    sheet->show();
}

// Tags 0, 1 and 2 become setup categories 1, 2 and 3. The tag is also kept in m_editState, since
// the alerts that follow do not say which row they are about. The ring-back row has no menu and
// goes straight to its manager page.
void FriendDetailController::onSetClick(int tag)
{
    if (tag == 2) {
        _category.set(3, true);
        m_editState = 2;
        IRootPage::_root()->gotoEditableColorRingRemoteMgrView();
        return;
    }
    _category.set(tag == 0 ? 1 : 2, true);
    m_editState = tag;
    QStringList entries{kOnline, kLocal};
    // Restoring is offered only for a real contact whose tone is not already the system default.
    const bool own = tag == 0 ? !m_isSysTeltone : !m_isSysMsgtone;
    if (Global::getSelRecoID() >= 1 && own)
        entries.append(kRestore);
    showMenu(QString(), entries);
}

void FriendDetailController::onEditClick()
{
    const QStringList pictures{kSysIcon, kAlbum, kCamera};
    if (!m_templateInfo) {
        showMenu(QStringLiteral("好友管理/好友详细页/好友联系人/好友菜单"), pictures);
    } else if (m_templateInfo->tid == -1) {
        // The order of the tests matters: -1, the user's own template, must be caught before the
        // general test for negative tids. A template without a contact can only be given one, and
        // a bound one with a tid below -1 can also have its contact cleared or changed. One with a
        // tid of 0 or more gets the picture entries alone.
        showMenu(kTemplateMenu, pictures);
    } else if (m_templateInfo->recordID <= 0) {
        showMenu(kTemplateMenu, {kSetContact});
    } else if (m_templateInfo->tid < 0) {
        showMenu(kTemplateMenu, pictures + QStringList{kClearContact, kChangeContact});
    } else {
        showMenu(kTemplateMenu, pictures);
    }
}

void FriendDetailController::actionSheet_clickedButtonTitle(QObject*, const QString& title)
{
    IRootPage* hub = IRootPage::_root();
    const auto pickContact = [this, hub] {
        // The choice is made on another page and may come back after this one is gone, hence the
        // guarded pointer.
        const QPointer<FriendDetailController> self(this);
        hub->gotoContactView_action(this, [self](int recordID) {
            if (self)
                self->CallbackWithSelSingle(recordID);
        });
    };
    if (title == kOnline) {
        Global::trackPageview(QStringLiteral("好友管理/好友详细页/在线铃音更换"));
        hub->gotoLibHomeView();
    } else if (title == kLocal) {
        Global::trackPageview(QStringLiteral("好友管理/好友详细页/本地铃音更换"));
        // The same entry leads to two places: category 3 is the ring-back tone, which is chosen on
        // its manager page and not among local files.
        if (Global::getCurrentSetupCategory() == 3)
            hub->gotoEditableColorRingRemoteMgrView();
        else
            hub->gotoLocalHomeViewOnDown();
    } else if (title == kRestore) {
        const auto ask = [this] {
            auto* alert = new NormAlertView(QStringLiteral("提示"), QStringLiteral("将恢复成系统默认铃声，是否继续？"),
                                            kTagRestore, this, QStringLiteral("否"), QStringLiteral("是"));
            alert->show();
        };
        // The processor lets a restore through; its action resumes one it held.
        if (SPProc::SP()->onRestoreRing_action_context(Action(this, ask), QVariant()))
            ask();
    } else if (title == kSetContact) {
        Global::trackPageview(kTemplateMenu + QStringLiteral("/设定联系人"));
        pickContact();
    } else if (title == kChangeContact) {
        Global::trackPageview(kTemplateMenu + QStringLiteral("/更换联系人"));
        pickContact();
    } else if (title == kClearContact) {
        Global::trackPageview(kTemplateMenu + QStringLiteral("/清除联系人"));
        auto* alert = new NormAlertView(QStringLiteral("提示"), QStringLiteral("正在清除已指定的联系人,是否继续?"),
                                        kTagUnbind, this, QStringLiteral("否"), QStringLiteral("是"));
        alert->show();
    } else if (title == kSysIcon) {
        hub->pickBuiltInPicture(this, [this](const QImage& picture) { onSystemIconChanged(picture); });
    } else if (title == kAlbum) {
        openPicker(false);
    } else if (title == kCamera) {
        openPicker(true);
    }
}

void FriendDetailController::normAlertView_clickedButtonWithTitle_tag(NormAlertView*, const QString& title, int tag)
{
    const bool yes = title == QStringLiteral("是");
    // This alert is handled before the general test for "no", because here "no" has work to do:
    // without the restart the row is read again to show the new tone. State 2 needs no reading, as
    // readRow serves only rows 0 and 1.
    if (tag == kTagRestart) {
        if (yes)
            Global::doRestartSpringBoard();
        else if (m_editState == 0 || m_editState == 1)
            readRow(m_editState);
        return;
    }
    if (!yes)
        return;
    if (tag == kTagUnbind && m_templateInfo) {
        // The record id is cleared and saved first, and the selected id set to 0 before fillRows,
        // which then blanks the rows and switches their buttons off. The edit button stays on, so
        // a new contact can be chosen.
        m_templateInfo->recordID = 0;
        LocalRecordManager::doSaveAll();
        Global::setSelRecoID(0);
        m_templateInfo->smallImg = QImage();
        PlayUtil::stop();
        IRootPage::_root()->refreshTableView();
        lblName->setText(m_templateInfo->displayName);
        lblTopTitle->setText(m_templateInfo->displayName);
        setPicture(QImage());
        fillRows();
        showPhoneList(nullptr, false);
        // Stops addressUpdate from following the contact that was just let go.
        m_updateAddressID = 0;
    } else if (tag == kTagRestore) {
        const int sel = Global::getSelRecoID();
        // m_editState still holds the tag from onSetClick: 1 removes the message tone, anything
        // else the call tone.
        const bool ok = m_editState == 1 ? RingtoneSet::shared()->doRemoveMsgtoneWithRecoID(sel)
                                         : RingtoneSet::shared()->doRemoveTeltoneWithRecoID(sel);
        if (!ok) {
            showLoading_noticeDetail_autoHidde(false, QStringLiteral("铃声恢复失败"), true);
            return;
        }
        // Reads the row again for the name and path now in force, and renews the flag that hides
        // the restore entry. The preview is stopped because it may be playing the tone just
        // removed.
        readRow(m_editState == 1 ? 1 : 0);
        PlayUtil::stop();
        unselectPlayButtons();
    }
}

// ---------------------------------------------------------------- binding

void FriendDetailController::bindDataAndCreateTemplate(const ABContactPtr& contact)
{
    if (!contact)
        return;
    // A template that already stands for this contact is reused, so calling this twice does not
    // add a second. It is fetched again below, which covers both the found and the added one.
    if (!LocalRecordManager::getTemplateWithRecID(contact->recordID()))
        LocalRecordManager::doAddTemplateWithContact(contact);
    IRootPage::_root()->refreshTableView();
    bindData_templateInfo(nullptr, LocalRecordManager::getTemplateWithRecID(contact->recordID()));
}

void FriendDetailController::CallbackWithSelSingle(int recordID)
{
    // Only a template can be given a contact, and a valid record id is above 0.
    if (!m_templateInfo || recordID <= 0) {
        showNormAlert_message_btnTitle(QStringLiteral("提示"), QStringLiteral("设置失败"), QString());
        return;
    }
    if (m_templateInfo->recordID == recordID)
        return;
    // Keeps a contact on one template at a time. It must come before the assignment below: the
    // clearing goes by record id, and this template would then carry that id too.
    LocalRecordManager::doClearContactOnTemplateWithRecordID(recordID);
    m_templateInfo->recordID = recordID;
    LocalRecordManager::saveTemplateToDisk();
    IRootPage::_root()->refreshTableView();
    bindData_templateInfo(nullptr, m_templateInfo);
}

// ---------------------------------------------------------------- preview

void FriendDetailController::onPlayClick(int tag)
{
    // Read before the buttons are reset, since a tap on the row that is playing means stop. A tap
    // on another row stops the first and starts the new one, so at most one button is selected.
    const bool wasSelected = btnPlays[tag]->isSelected();
    PlayUtil::stop();
    unselectPlayButtons();
    if (wasSelected)
        return;
    if (tag == 2) {
        // Row 2 plays from the track and not from a file, and only if the track allows listening;
        // the default tone set by fillCrbtRow counts as well.
        if (m_crbtRing && m_crbtRing->canCRBTListen()) {
            PlayUtil::play_url_data(m_crbtRing);
            btnPlays[2]->setSelected(true);
        } else {
            showLoading_noticeDetail_autoHidde(false, QStringLiteral("该%1不支持在线播放").arg(kCrbtName), true);
        }
        return;
    }
    const QString path = tag == 0 ? m_telRingPath : m_msgRingPath;
    // The file is tested at the moment of the tap, as it may have gone since the row was filled.
    if (!path.isEmpty() && QFileInfo::exists(path)) {
        PlayUtil::playFile(path);
        btnPlays[tag]->setSelected(true);
    } else {
        showLoading_noticeDetail_autoHidde(false, QStringLiteral("本地铃音文件不存在"), true);
    }
}

void FriendDetailController::OnPlayFinished(const TrackInfoPtr&)
{
    // No need to know which track ended: at most one row is selected at a time.
    unselectPlayButtons();
}

void FriendDetailController::OnPlayFail(const TrackInfoPtr&)
{
    unselectPlayButtons();
}

// ---------------------------------------------------------------- picture

void FriendDetailController::openPicker(bool camera)
{
    const auto source = camera ? ImagePicker::SourceType::Camera : ImagePicker::SourceType::PhotoLibrary;
    if (!ImagePicker::isSourceTypeAvailable(source)) {
        showLoading_noticeDetail_autoHidde(false, QStringLiteral("照相功能无法使用"), true);
        return;
    }
    ImagePicker::pick(source, this, [this](const QImage& picture) { onPickedImage(picture); });
}

void FriendDetailController::onSystemIconChanged(const QImage& picture)
{
    // A null picture changes nothing and keeps the last one chosen.
    if (picture.isNull())
        return;
    m_isSysIcon = true;
    m_lastSelImg = picture;
    saveAvatar();
}

void FriendDetailController::onPickedImage(const QImage& picture)
{
    if (picture.isNull())
        return;
    showLoading_noticeDetail_autoHidde(true, QStringLiteral("正在更新图片"), false);
    // The encoding runs on the main thread and would hold up drawing, so it waits 200 ms for the
    // spinner to appear. The picture is captured by value and outlives the picker's call.
    MainThread::callLater(this, kReencodeMs, [this, picture] {
        QImage jpeg;
        // Encoded at quality 50 and decoded again, so that the smaller picture is the one kept,
        // shown and sent.
        jpeg.loadFromData(ImageBytes::encode(picture, "JPG", 50), "JPG");
        m_isSysIcon = false;
        m_lastSelImg = jpeg;
        // The update's spinner ends here: an upload shows its own, which its
        // reply hides; left up, it would keep the reply's notice on screen.
        hiddeLoad_anyway();
        saveAvatar();
    });
}

void FriendDetailController::saveAvatar()
{
    if (m_templateInfo && m_templateInfo->tid == -1) {
        // A new choice replaces an upload still under way, so that an older reply does not end the
        // newer one's wait.
        if (m_cmdSetUserInfo)
            m_cmdSetUserInfo->cancelConnect();
        const auto user = Global::getUserInfo();
        // The label names the bytes sent, which are JPEG whatever the source.
        const QString headpic = base64Lines(ImageBytes::encode(m_lastSelImg, "JPG", 100));
        m_cmdSetUserInfo =
            CMDs::CMD_set_userinfo_istruemobile_nickname_email_mobile_headtype_headpic_picformat_isCache_hasCache(
                this, user ? user->istruemobile() : 0, user ? user->nickname() : QString(),
                user ? user->email() : QString(), user ? user->mobile() : QString(), 21, headpic,
                QStringLiteral("jpg"), false, false);
        showLoading_noticeDetail_autoHidde(true, QStringLiteral("正在保存头像"), false);
        // The buttons stay off until CMDCallback_data_cmd switches them on again. The new picture
        // is not shown yet either; that waits for a good reply.
        onDisable();
        return;
    }
    ABContactPtr person = boundContact();
    bool saved = false;
    if (person) {
        person->setImage(m_lastSelImg);
        person->setSmallImg(m_lastSelImg);
        // A page opened on a bare contact may still have a template for the same person, which
        // must get the picture too.
        TemplateInfoPtr t = m_templateInfo ? m_templateInfo : LocalRecordManager::getTemplateWithRecID(person->recordID());
        if (t)
            t->smallImg = m_lastSelImg;
        // The address book is saved only for a contact with a real record id. No contact, no id or
        // a failed save all end in the same failure notice below.
        saved = person->recordID() > 0 && AddressBook::instance()->save();
    }
    if (saved) {
        setPicture(m_lastSelImg);
        IRootPage::_root()->refreshTableView();
    } else {
        showLoading_noticeDetail_autoHidde(false, QStringLiteral("头像保存失败"), true);
    }
}

void FriendDetailController::CMDCallback_data_cmd(CMDHelper* request, const QVariant& data, const QString& cmd)
{
    if (cmd != QStringLiteral("set_userinfo"))
        return;
    hiddeLoad_anyway();
    const QVariantMap reply = data.toMap();
    // A reply that is not a map, or lacks the code, reads as 0 and so counts as a failure.
    if (reply.value(QStringLiteral("code")).toInt() == 1) {
        showLoading_noticeDetail_autoHidde(false, QStringLiteral("头像已保存"), true);
        if (const auto user = Global::getUserInfo()) {
            user->setIMG(m_lastSelImg);
            user->setPicpath(reply.value(QStringLiteral("data")).toMap().value(QStringLiteral("picpath")).toString());
        }
        // The folder is made first, since it may not exist at the first upload. The file is
        // written as PNG to suit its name, although JPEG was sent.
        QDir().mkpath(QFileInfo(iconFilePath()).path());
        AtomicFile::write(iconFilePath(), ImageBytes::encode(m_lastSelImg, "PNG"));
        setPicture(m_lastSelImg);
        IRootPage::_root()->refreshTableView();
    } else {
        showLoading_noticeDetail_autoHidde(false, QStringLiteral("头像保存失败"), true);
    }
    // Undoes the onDisable of saveAvatar after success and failure alike.
    onEnable();
    // Only the current request is forgotten. A reply to an earlier one must not drop the pointer
    // needed to cancel the newer.
    if (request == m_cmdSetUserInfo)
        m_cmdSetUserInfo.clear();
}
