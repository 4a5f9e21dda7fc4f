#include "account/pages/BindViewController.h"
#include "account/pages/CheckTelController.h"
#include "account/pages/FeedController.h"
#include "account/pages/UserCenterController.h"
#include "catalogue/pages/ActivityDetailController.h"
#include "core/UserManager.h"
#include "crbt/pages/CRBTSettingAfterDeletedController.h"
#include "crbt/SPProc.h"
#include "shell/UITextFieldEx.h"
#include "tests/scenarios/CategoryPageSteps.h"
#include "tests/scenarios/StudioLeaving.h"

#include <QJsonDocument>
#include <QPlainTextEdit>

namespace {

using namespace studioscenario;

// A page under the link's studio gets its reply late, while a take runs in
// the link's studio: the page's way back (or its next page) takes nothing
// off the stack but the page itself, the take goes on and is offered for
// saving, and a work made there is set.
enum class Late {
    // 设置 → 意见反馈, a text submitted: `feedback` held; its success goes
    // back a moment later.
    Feedback,
    // 个人中心 → 重新绑定手机号, a new number and its code: `login` held;
    // bound, the page goes back.
    Rebind,
    // A work set as the default tone by a user whose number is not verified:
    // its 免费绑定手机号 page, `login` held; verified, the page goes back and
    // the work's setting goes on a moment later.
    WorkNumberCheck,
    // 活动 → an activity → 我要参加 by a user whose number is not verified:
    // the activity's 免费绑定手机号 page, `login` held; verified, the page
    // goes back and the activity opens its studio a moment later.
    ActivityNumberCheck,
};

struct LateReply
{
    const char* name;
    Late late;
    // A take runs in the link's studio when the reply comes.
    bool take = true;
};

void PrintTo(const LateReply& row, std::ostream* os)
{
    *os << row.name;
}

class LateReplyUnderLink : public StudioLeaving
{
protected:
    static inline const QString kLateLink = QStringLiteral("gtdiy://x?action=diy&name=A&code=1000&backurl=x");

    void TearDown() override
    {
        if (!held.isEmpty())
            app.server().release(held);
        StudioLeaving::TearDown();
    }

    void holdAtServer(const QString& command)
    {
        ASSERT_TRUE(app.server().hold(command));
        held = command;
    }

    // The code the server's SMS gave the number last.
    QString smsCodeFor(const QString& mobile)
    {
        QString code;
        QFile outbox(app.server().dataDir() + QStringLiteral("/sms-outbox.jsonl"));
        if (!outbox.open(QIODevice::ReadOnly))
            return code;
        for (const QByteArray& line : outbox.readAll().split('\n')) {
            const QJsonObject sms = QJsonDocument::fromJson(line).object();
            if (sms.value(QStringLiteral("mobile")).toString() == mobile)
                code = QRegularExpression(QStringLiteral("(\\d{6})")).match(sms.value(QStringLiteral("text")).toString()).captured(1);
        }
        return code;
    }

    // The device's user opens the ring-back tone and DIY functions at the
    // carrier with a number's code, before that user has verified a number
    // of its own: once verified, its works are set without the opening wizard.
    void openFunctionsAtCarrier()
    {
        carrier.usercode = Global::getDeviceIdentifier();
        carrier.login(plat::UserDefaults::value(Global::kPushTokenKey).toString());
        for (const QString& type : {QStringLiteral("1"), QStringLiteral("2")}) {
            // A number is texted one code a minute.
            const QString phone = QStringLiteral("1370013702") + type;
            carrier.command(QStringLiteral("open_crbt"), {{QStringLiteral("type"), type},
                                                          {QStringLiteral("userphone"), phone},
                                                          {QStringLiteral("pwd"), QStringLiteral("-1")}});
            const QJsonObject opened = data(carrier.command(QStringLiteral("open_crbt"), {{QStringLiteral("type"), type},
                                                                                          {QStringLiteral("userphone"), phone},
                                                                                          {QStringLiteral("pwd"), smsCodeFor(phone)}}));
            ASSERT_EQ(opened.value(QStringLiteral("res")).toInt(), 1) << type.toStdString();
        }
    }

    // The number typed, its code asked for and typed, 确定 with the login held.
    void bindNumber(PhoneBindPage* page)
    {
        page->txtPhone->setText(kNewNumber);
        app.tap(page->btnGetCode);
        ASSERT_TRUE(app.waitForCommand(QStringLiteral("send_vcode")));
        ASSERT_TRUE(waitUntil([&] { return page->codeSent() && smsCodeFor(kNewNumber).size() == 6; }, 20000));
        page->txtCode->setText(smsCodeFor(kNewNumber));
        holdAtServer(QStringLiteral("login"));
        app.tap(page->btnOk);
    }

    // The row's page brought to its request, held at the server; the page
    // that stays under it.
    void reach(Late late)
    {
        switch (late) {
        case Late::Feedback: {
            app.tap(app.home()->btnSet);
            ASSERT_TRUE(app.waitForTopPage(QStringLiteral("AccountHomeController")));
            auto* settings = qobject_cast<AccountHomeController*>(app.topPage());
            under = settings;
            const QList<QStringList> sections = settings->sections();
            for (int s = 0; s < sections.size(); ++s) {
                if (const int r = int(sections[s].indexOf(UCSettingCell::kFeedback)); r >= 0) {
                    settings->tableViewSetting->scrollToRowAtIndexPath({s, r}, plat::TableView::ScrollPosition::Top, false);
                    const QRectF at = settings->tableViewSetting->rectForRowAtIndexPath({s, r});
                    app.tapAt(settings->tableViewSetting,
                              QPointF(100, (at.center() - settings->tableViewSetting->contentOffset()).y()));
                }
            }
            ASSERT_TRUE(app.waitForTopPage(QStringLiteral("FeedController")));
            auto* feed = qobject_cast<FeedController*>(app.topPage());
            page = feed;
            feed->txtContent->setPlainText(QStringLiteral("很好用"));
            holdAtServer(QStringLiteral("feedback"));
            app.tap(feed->btnSubmit);
            replied = [feed] { return feed->text().isEmpty(); };
            break;
        }
        case Late::Rebind: {
            ASSERT_NO_FATAL_FAILURE(steps::openUserCentre(app));
            auto* centre = qobject_cast<UserCenterController*>(app.topPage());
            under = centre;
            app.tap(centre->btnRebind);
            ASSERT_TRUE(app.waitForTopPage(QStringLiteral("BindViewController")));
            page = app.topPage();
            ASSERT_NO_FATAL_FAILURE(bindNumber(qobject_cast<BindViewController*>(app.topPage())));
            // The binding's reply already wrote the number: the page goes
            // only once the login's carrier state and information, asked
            // for after the login's reply, have come back.
            replied = [this, informed = app.commandCount(QStringLiteral("get_crbt_spinfo"))] {
                return app.commandCount(QStringLiteral("get_crbt_spinfo")) > informed
                       && !UserManager::instance()->isLoggingIn();
            };
            break;
        }
        case Late::WorkNumberCheck: {
            ASSERT_NO_FATAL_FAILURE(openFunctionsAtCarrier());
            PageRingDIY* s = openDiyTab();
            ASSERT_NE(s, nullptr);
            recordOneTake(s, 1500);
            ASSERT_TRUE(converted(s, Studio::DiyTab));
            ASSERT_NO_FATAL_FAILURE(setAsDefaultFromSheet());
            ASSERT_TRUE(app.waitForTopPage(QStringLiteral("CheckTelController")));
            page = app.topPage();
            ASSERT_NO_FATAL_FAILURE(bindNumber(qobject_cast<CheckTelController*>(app.topPage())));
            replied = [] { return Global::getUserInfo()->istruemobile() == 1; };
            break;
        }
        case Late::ActivityNumberCheck: {
            ASSERT_NO_FATAL_FAILURE(openFunctionsAtCarrier());
            ActivityDetailController* detail = openFirstActivity();
            ASSERT_NE(detail, nullptr);
            under = detail;
            app.tap(detail->btnJoin);
            ASSERT_TRUE(app.waitForTopPage(QStringLiteral("CheckTelController")));
            page = app.topPage();
            ASSERT_NO_FATAL_FAILURE(bindNumber(qobject_cast<CheckTelController*>(app.topPage())));
            // Its Back comes with the end of the login, and its action a moment after.
            replied = [this] { return !app.hub()->isControllerExist(QStringLiteral("CheckTelController")); };
            break;
        }
        }
        ASSERT_TRUE(waitUntil([&] { return app.server().held(held) == 1; }, 60000)) << held.toStdString();
    }

    // The link: its studio on top, the background loaded; the save question
    // about a work made before is answered 是.
    PageRingDIY* followLink(bool earlierWork)
    {
        if (!app.delegate()->application_openURL_sourceApplication_annotation(kLateLink, QString()))
            return nullptr;
        if (earlierWork) {
            EXPECT_TRUE(waitUntil([] { return shownInputAlert() != nullptr; }));
            EXPECT_TRUE(test::alertSays(QStringLiteral("保存已录制的文件")));
            if (InputAlertView* save = shownInputAlert())
                app.tap(save->btnDetermine);
        }
        if (!app.waitForTopPage(QStringLiteral("PageRingDIY")))
            return nullptr;
        PageRingDIY* s = studio();
        if (!backgroundLoaded(s, 1000))
            return nullptr;
        closeHelp(s);
        return s;
    }

    static inline const QString kNewNumber = QStringLiteral("13700137011");
    QString held;
    QPointer<plat::ViewController> page;  // the page whose reply is late
    QPointer<plat::ViewController> under; // the page under it, which stays
    std::function<bool()> replied;
};

class LinkOverLateReply : public LateReplyUnderLink, public ::testing::WithParamInterface<LateReply>
{
};

TEST_P(LinkOverLateReply, TheTakeGoesOnTheStudioStaysAndASecondWorkIsSet)
{
    const LateReply& row = GetParam();
    app.setServerArgs({QStringLiteral("--test-control")});
    start(row.late != Late::WorkNumberCheck && row.late != Late::ActivityNumberCheck);
    ASSERT_NO_FATAL_FAILURE(reach(row.late));
    const QString pageClass = QLatin1String(page->metaObject()->className());

    PageRingDIY* s = followLink(row.late == Late::WorkNumberCheck);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(app.server().held(held), 1) << "the reply is still to come";
    if (row.late == Late::WorkNumberCheck) {
        EXPECT_FALSE(app.hub()->isControllerExist(pageClass)) << "the work's number check left with its work";
    }

    // A take under way when the reply comes, and the moments after it.
    const auto startTake = [&] {
        app.tap(s->btnBottomLeft);
        app.advance(100);
        ASSERT_TRUE(s->isRecording());
        app.advance(1000);
    };
    if (row.take) {
        ASSERT_NO_FATAL_FAILURE(startTake());
    }
    const QString command = std::exchange(held, QString());
    const int answered = app.commandCount(command);
    ASSERT_TRUE(app.server().release(command));
    ASSERT_TRUE(app.waitForCommand(command, answered + 1, 30000));
    ASSERT_TRUE(waitUntil(replied, 30000));
    for (int ms = 0; ms < 2000; ms += 100)
        app.advance(100);

    EXPECT_EQ(app.topPage(), s) << (app.topPage() ? app.topPage()->metaObject()->className() : "no page");
    EXPECT_EQ(s->isRecording(), row.take) << "the take goes on, and none starts";
    EXPECT_EQ(s->btnSelMusic->title(), QStringLiteral("A")) << "the studio is still the link's";
    EXPECT_EQ(questionsOnScreen(), 0) << topAlertText();
    EXPECT_FALSE(app.hub()->isControllerExist(pageClass)) << "the page went by its own way back";
    if (under) {
        EXPECT_TRUE(app.hub()->isExists(under)) << "the page under it stays";
    }

    if (!row.take) {
        ASSERT_NO_FATAL_FAILURE(startTake());
    }
    app.tap(s->btnStop);
    EXPECT_EQ(s->recordTracks.size(), 1) << "the take kept";
    ASSERT_TRUE(converted(s, Studio::Pushed));
    const TrackInfoPtr work = s->_curSelTrk;
    ASSERT_TRUE(work);
    EXPECT_FALSE(s->canLeave()) << "the work is offered for saving";
    EXPECT_EQ(steps::sheetEntries(),
              (QStringList{QStringLiteral("设为默认彩铃"), QStringLiteral("联系人彩铃"), QStringLiteral("取消")}));
    const int uploads = app.commandCount(QStringLiteral("upload_userring"));
    const int settings = app.commandCount(QStringLiteral("set_user_crbt"));
    ASSERT_NO_FATAL_FAILURE(setAsDefaultFromSheet());
    ASSERT_TRUE(app.waitForCommand(QStringLiteral("upload_userring"), uploads + 1, 30000))
        << app.topPage()->metaObject()->className() << " " << topAlertText();
    ASSERT_TRUE(waitUntil(
        [&] {
            app.advance(CRBTUpload::kSuccessEventDelayMs);
            return app.commandCount(QStringLiteral("set_user_crbt")) == settings + 1;
        },
        30000));
    const QString setLine = app.loggedQueries(QStringLiteral("set_user_crbt")).last();
    EXPECT_TRUE(setLine.contains(QStringLiteral("ringid=%1").arg(work->trkID))) << setLine.toStdString();
}

// A replacement (or a friend's setting) the user confirmed before the link,
// its first request held at the server; the reply comes while a take runs in
// the link's studio.
enum class ReplacePage {
    // A catalogue tone set as the default tone: 彩铃替换.
    DefaultFromCatalogue,
    // A catalogue tone set for a contact through the picker: 彩铃替换 of
    // the set-after-delete page, the tone set for the contact after the deletion.
    ContactFromCatalogue,
    // A work of the DIY tab set as the default tone: its replace page, which
    // the link ends with the work.
    DefaultFromWork,
    // A work of the DIY tab set for a contact: its set-after-delete page.
    ContactFromWork,
    // 好友 → a friend → 彩铃 更换: a tone of the manager's list set for the
    // friend, its setting held (no tone deleted).
    FriendTemplate,
};

struct LateReplacement
{
    const char* name;
    ReplacePage page;
};

void PrintTo(const LateReplacement& row, std::ostream* os)
{
    *os << row.name;
}

class LinkOverLateReplacement : public LateReplyUnderLink, public ::testing::WithParamInterface<LateReplacement>
{
protected:
    static constexpr qint64 kNewTone = 1011;

    // The verified user's library filled with ten catalogue tones at the
    // carrier; the program has the full list.
    void fillLibrary()
    {
        carrier.usercode = Global::getDeviceIdentifier();
        carrier.login(plat::UserDefaults::value(Global::kPushTokenKey).toString());
        ASSERT_GT(carrier.uid, 0);
        for (qint64 ringid = 1000; ringid < 1010; ++ringid)
            ASSERT_EQ(carrier.setCatalogueTone(ringid).json().value(QStringLiteral("code")).toInt(), 1);
        Global::setSetupCategory(3);
        CRBTManager::instance()->doGetColorRingList(1);
        ASSERT_TRUE(waitUntil([] { return CRBTManager::instance()->colorRingList().size() == 10; }, 20000));
        ASSERT_TRUE(CRBTManager::instance()->isPersonalColorRingFull());
        ASSERT_TRUE(app.waitForNoLoading());
    }

    // The library as the carrier holds it: each tone's identifier and callers.
    QMap<qint64, QString> serverLibrary()
    {
        QMap<qint64, QString> tones;
        for (const QJsonValue& row : data(carrier.command(QStringLiteral("get_crbt_list"), {})).value(QStringLiteral("list")).toArray())
            tones.insert(row.toObject().value(QStringLiteral("objid")).toInteger(),
                         row.toObject().value(QStringLiteral("caller")).toString());
        return tones;
    }

    // The contact picker on top: its first contact ticked, 完成 and 是.
    void pickFirstContact(const QString& toneName)
    {
        ContactHomeController* picker = contactPicker();
        ASSERT_NE(picker, nullptr);
        contact = ContactData::contactsArray().value(0);
        ASSERT_TRUE(contact);
        steps::tapContact(picker, contact);
        app.tap(picker->btnDone);
        ASSERT_TRUE(waitUntil([] { return steps::topAlert(); }));
        EXPECT_TRUE(test::alertSays(QStringLiteral("是否将'%1'设置为所选联系人的彩铃?").arg(toneName))) << topAlertText();
        app.tap(steps::topAlert()->btnDetermine);
    }

    // The row's replace page, a tone of the library chosen and its
    // replacement confirmed, the deletion held at the server.
    void reachReplacement(ReplacePage which)
    {
        if (which == ReplacePage::FriendTemplate) {
            ASSERT_NO_FATAL_FAILURE(reachFriendsSetting());
            return;
        }
        const bool forContact = which == ReplacePage::ContactFromCatalogue || which == ReplacePage::ContactFromWork;
        const QString pageName =
            forContact ? QStringLiteral("CRBTSettingAfterDeletedController") : QStringLiteral("CRBTReplaceController");
        if (which == ReplacePage::DefaultFromWork || which == ReplacePage::ContactFromWork) {
            PageRingDIY* s = workPastFullLibraryWarning(CRBTManager::kTagPersonalFull,
                                                        QStringLiteral("彩铃库彩铃已满，继续设置将替换现有彩铃。"));
            ASSERT_NE(s, nullptr);
            const TrackInfoPtr work = s->_curSelTrk;
            if (forContact) {
                ASSERT_TRUE(steps::tapSheetEntry(QStringLiteral("联系人彩铃")));
            } else {
                ASSERT_NO_FATAL_FAILURE(setAsDefaultFromSheet());
            }
            ASSERT_TRUE(workUploaded(s)) << topAlertText();
            newTone = work->trkID;
            if (forContact) {
                ASSERT_NO_FATAL_FAILURE(pickFirstContact(work->trkName));
            }
        } else {
            auto tone = std::make_shared<TrackInfo>();
            tone->trkID = newTone = kNewTone;
            tone->trkName = QStringLiteral("目录铃声");
            tone->sourcetype = 2;
            tone->diystate = 2;
            if (forContact) {
                app.hub()->gotoContactView(tone);
                ASSERT_NO_FATAL_FAILURE(pickFirstContact(tone->trkName));
            } else {
                SPProc::SP()->setCRBT(tone);
            }
        }
        ASSERT_TRUE(app.waitForTopPage(pageName, 20000));
        replacePage = qobject_cast<CRBTReplaceController*>(app.topPage());
        ASSERT_NE(replacePage, nullptr);
        ASSERT_TRUE(app.waitForNoLoading());
        ASSERT_EQ(replacePage->_listData.size(), 10);
        chosen = replacePage->trackAt(3);
        ASSERT_TRUE(chosen);
        holdAtServer(QStringLiteral("del_crbt_setting"));
        ASSERT_NO_FATAL_FAILURE(replaceRow(replacePage, 3));
        ASSERT_TRUE(waitUntil([&] {
            app.advance(100);
            return app.server().held(held) == 1;
        }, 60000));
    }

    // A friend's page, its ring-back tone's 更换: the manager's list, its
    // fourth tone's 确认更换 and 是, the setting held at the server.
    void reachFriendsSetting()
    {
        app.tap(app.home()->btnUserManager);
        auto* friends = qobject_cast<FriendManagerController*>(app.home()->friendManager());
        ASSERT_TRUE(friends && friends->friendList());
        ZETFriendItem* item = nullptr;
        for (ZETFriendItem* candidate : friends->friendList()->items())
            if (!item && candidate->tid < -1 && candidate->tid != -8)
                item = candidate;
        ASSERT_NE(item, nullptr);
        app.tap(item->viewTap);
        ASSERT_TRUE(app.waitForTopPage(QStringLiteral("FriendDetailController")));
        auto* friendPage = qobject_cast<FriendDetailController*>(app.topPage());
        // The friend is given the address book's first contact.
        app.tap(friendPage->btnEdit);
        ASSERT_TRUE(steps::tapSheetEntry(QStringLiteral("设定联系人")));
        ContactHomeController* picker = contactPicker();
        ASSERT_NE(picker, nullptr);
        contact = ContactData::contactsArray().value(0);
        ASSERT_TRUE(contact);
        steps::tapContact(picker, contact);
        if (app.topPage() == picker)
            app.tap(picker->btnDone);
        ASSERT_TRUE(app.waitForTopPage(QStringLiteral("FriendDetailController")));
        ASSERT_TRUE(settled([&] { return friendPage->btnSets[2]->isEnabled(); }));
        app.tap(friendPage->btnSets[2]);
        ASSERT_TRUE(app.waitForTopPage(QStringLiteral("ColorRingMainMgrController")));
        auto* manager = qobject_cast<ColorRingMainMgrController*>(app.topPage());
        ColorRingRemoteMgrController* list = manager->remoteCtrl;
        ASSERT_TRUE(settled([&] { return list->_listData.size() == 10 && !CRBTManager::instance()->isColorRingListDirty(); }));
        ASSERT_TRUE(app.waitForNoLoading());
        chosen = list->trackAt(3);
        ASSERT_TRUE(chosen);
        newTone = chosen->trkID;
        app.tapRow(list->baseTableView, 3, 12);
        auto* cell = dynamic_cast<UCColorRingRemoteCell*>(list->baseTableView->cellForRowAtIndexPath({0, 3}));
        ASSERT_TRUE(cell && cell->btnConfirmChange->isVisible());
        app.tap(cell->btnConfirmChange);
        ASSERT_TRUE(waitUntil([] { return steps::topAlert(); }));
        holdAtServer(QStringLiteral("set_user_crbt"));
        app.tap(steps::topAlert()->btnDetermine);
        ASSERT_TRUE(waitUntil([&] {
            app.advance(100);
            return app.server().held(held) == 1;
        }, 60000));
    }

    ABContactPtr contact;
    QPointer<CRBTReplaceController> replacePage;
    TrackInfoPtr chosen;
    qint64 newTone = 0;
};

TEST_P(LinkOverLateReplacement, TheReplacementCompletesUnderTheStudioAndTheTakeGoesOn)
{
    const LateReplacement& row = GetParam();
    app.setServerArgs({QStringLiteral("--test-control")});
    start(true);
    ASSERT_NO_FATAL_FAILURE(fillLibrary());
    ASSERT_NO_FATAL_FAILURE(reachReplacement(row.page));
    const int settings = app.commandCount(QStringLiteral("set_user_crbt"));

    // A work's own replace page leaves with the work, saved at the link's question.
    const bool ofWork = row.page == ReplacePage::DefaultFromWork || row.page == ReplacePage::ContactFromWork;
    PageRingDIY* s = followLink(ofWork);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(app.server().held(held), 1) << "the reply is still to come";

    app.tap(s->btnBottomLeft);
    app.advance(100);
    ASSERT_TRUE(s->isRecording());
    app.advance(1000);
    ASSERT_TRUE(app.server().release(std::exchange(held, QString())));
    const bool friendRow = row.page == ReplacePage::FriendTemplate;
    ASSERT_TRUE(app.waitForCommand(QStringLiteral("del_crbt_setting"), friendRow ? 0 : 1, 30000));
    // The setting the user confirmed follows the deletion, for its flow alone.
    EXPECT_TRUE(waitUntil([&] {
        app.advance(100);
        return app.commandCount(QStringLiteral("set_user_crbt")) == settings + 1;
    }, 30000)) << "no setting after the deletion";
    ASSERT_TRUE(operationsDone());
    for (int ms = 0; ms < 2000; ms += 100)
        app.advance(100);

    EXPECT_EQ(app.topPage(), s) << (app.topPage() ? app.topPage()->metaObject()->className() : "no page");
    EXPECT_TRUE(s->isRecording()) << "the take goes on";
    EXPECT_EQ(s->btnSelMusic->title(), QStringLiteral("A"));
    EXPECT_EQ(questionsOnScreen(), 0) << topAlertText();

    // The replacement is complete at the carrier.
    const QMap<qint64, QString> library = serverLibrary();
    ASSERT_TRUE(library.contains(newTone)) << "the new tone set";
    if (!friendRow) {
        EXPECT_FALSE(library.contains(chosen->trkID)) << "the chosen tone deleted";
        const QString deletion = app.loggedQueries(QStringLiteral("del_crbt_setting")).value(0);
        EXPECT_TRUE(deletion.contains(QStringLiteral("ringid=%1").arg(chosen->trkID))) << deletion.toStdString();
    } else {
        EXPECT_EQ(app.commandCount(QStringLiteral("del_crbt_setting")), 0);
        EXPECT_FALSE(library.value(newTone).isEmpty()) << "set for the friend's callers";
    }
    const QString setting = app.loggedQueries(QStringLiteral("set_user_crbt")).value(settings);
    EXPECT_TRUE(setting.contains(QStringLiteral("ringid=%1").arg(newTone))) << setting.toStdString();
    if (contact) {
        const QStringList numbers = ContactData::getAllPhoneNumbersWithContact(contact);
        ASSERT_FALSE(numbers.isEmpty());
        EXPECT_TRUE(library.value(newTone).contains(numbers.first())) << library.value(newTone).toStdString();
    }

    // A replace page still under the studio shows the truth when uncovered:
    // the chosen tone gone, nothing chosen, the result said.
    if (replacePage && app.hub()->isExists(replacePage)) {
        for (int r = 0; r < replacePage->_listData.size(); ++r)
            EXPECT_NE(replacePage->trackAt(r)->trkID, chosen->trkID) << "the deleted tone still listed";
        EXPECT_FALSE(replacePage->_curSelTrk) << "a tone still chosen";
        EXPECT_TRUE(replacePage->labelDesc->text().contains(QStringLiteral("成功")))
            << replacePage->labelDesc->text().toStdString();
    }

    // Another device frees a place meanwhile: the work made next takes it.
    ASSERT_EQ(data(carrier.command(QStringLiteral("del_crbt_setting"), {{QStringLiteral("ringid"), QStringLiteral("1000")},
                                                                        {QStringLiteral("caller"), QStringLiteral("-2")},
                                                                        {QStringLiteral("issyn"), QStringLiteral("1")}}))
                  .value(QStringLiteral("res")).toInt(),
              1);
    CRBTManager::instance()->doGetColorRingList(1);
    ASSERT_TRUE(waitUntil([] { return !CRBTManager::instance()->isPersonalColorRingFull(); }, 20000));
    app.tap(s->btnStop);
    EXPECT_EQ(s->recordTracks.size(), 1) << "the take kept";
    ASSERT_TRUE(converted(s, Studio::Pushed));
    const TrackInfoPtr work = s->_curSelTrk;
    ASSERT_TRUE(work);
    EXPECT_FALSE(s->canLeave()) << "the work is offered for saving";
    const int uploads = app.commandCount(QStringLiteral("upload_userring"));
    const int before = app.commandCount(QStringLiteral("set_user_crbt"));
    ASSERT_NO_FATAL_FAILURE(setAsDefaultFromSheet());
    ASSERT_TRUE(app.waitForCommand(QStringLiteral("upload_userring"), uploads + 1, 30000)) << topAlertText();
    ASSERT_TRUE(waitUntil(
        [&] {
            app.advance(CRBTUpload::kSuccessEventDelayMs);
            return app.commandCount(QStringLiteral("set_user_crbt")) == before + 1 || steps::topAlert();
        },
        30000));
    ASSERT_EQ(app.commandCount(QStringLiteral("set_user_crbt")), before + 1) << topAlertText();
    const QString second = app.loggedQueries(QStringLiteral("set_user_crbt")).last();
    EXPECT_TRUE(second.contains(QStringLiteral("ringid=%1").arg(work->trkID))) << second.toStdString();
}

INSTANTIATE_TEST_SUITE_P(ReplacePages, LinkOverLateReplacement,
                         ::testing::Values(LateReplacement{"defaultFromCatalogue", ReplacePage::DefaultFromCatalogue},
                                           LateReplacement{"contactFromCatalogue", ReplacePage::ContactFromCatalogue},
                                           LateReplacement{"defaultFromWork", ReplacePage::DefaultFromWork},
                                           LateReplacement{"contactFromWork", ReplacePage::ContactFromWork},
                                           LateReplacement{"friendsTemplate", ReplacePage::FriendTemplate}),
                         [](const ::testing::TestParamInfo<LateReplacement>& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(Pages, LinkOverLateReply,
                         ::testing::Values(LateReply{"feedbackPage", Late::Feedback},
                                           LateReply{"userCentreRebindPage", Late::Rebind},
                                           LateReply{"worksOwnNumberCheck", Late::WorkNumberCheck},
                                           LateReply{"activitysNumberCheck", Late::ActivityNumberCheck},
                                           LateReply{"activitysNumberCheckWithoutATake", Late::ActivityNumberCheck, false}),
                         [](const ::testing::TestParamInfo<LateReply>& info) { return std::string(info.param.name); });

} // namespace
