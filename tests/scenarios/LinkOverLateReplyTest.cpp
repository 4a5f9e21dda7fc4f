#include "account/pages/BindViewController.h"
#include "account/pages/CheckTelController.h"
#include "account/pages/FeedController.h"
#include "account/pages/UserCenterController.h"
#include "core/UserManager.h"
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
};

struct LateReply
{
    const char* name;
    Late late;
};

void PrintTo(const LateReply& row, std::ostream* os)
{
    *os << row.name;
}

class LinkOverLateReply : public StudioLeaving, public ::testing::WithParamInterface<LateReply>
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
        }
        ASSERT_TRUE(waitUntil([&] { return app.server().held(held) == 1; }, 60000)) << held.toStdString();
    }

    // The link: its studio on top, the background loaded; the save question
    // about a work made before is answered 是.
    PageRingDIY* followLink()
    {
        if (!app.delegate()->application_openURL_sourceApplication_annotation(kLateLink, QString()))
            return nullptr;
        if (GetParam().late == Late::WorkNumberCheck) {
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

TEST_P(LinkOverLateReply, TheTakeGoesOnTheStudioStaysAndASecondWorkIsSet)
{
    const LateReply& row = GetParam();
    app.setServerArgs({QStringLiteral("--test-control")});
    start(row.late != Late::WorkNumberCheck);
    ASSERT_NO_FATAL_FAILURE(reach(row.late));
    const QString pageClass = QLatin1String(page->metaObject()->className());

    PageRingDIY* s = followLink();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(app.server().held(held), 1) << "the reply is still to come";
    if (row.late == Late::WorkNumberCheck) {
        EXPECT_FALSE(app.hub()->isControllerExist(pageClass)) << "the work's number check left with its work";
    }

    // A take under way when the reply comes, and the moments after it.
    app.tap(s->btnBottomLeft);
    app.advance(100);
    ASSERT_TRUE(s->isRecording());
    app.advance(1000);
    const QString command = std::exchange(held, QString());
    const int answered = app.commandCount(command);
    ASSERT_TRUE(app.server().release(command));
    ASSERT_TRUE(app.waitForCommand(command, answered + 1, 30000));
    ASSERT_TRUE(waitUntil(replied, 30000));
    for (int ms = 0; ms < 2000; ms += 100)
        app.advance(100);

    EXPECT_EQ(app.topPage(), s) << (app.topPage() ? app.topPage()->metaObject()->className() : "no page");
    EXPECT_TRUE(s->isRecording()) << "the take goes on";
    EXPECT_EQ(s->btnSelMusic->title(), QStringLiteral("A"));
    EXPECT_EQ(questionsOnScreen(), 0) << topAlertText();
    EXPECT_FALSE(app.hub()->isControllerExist(pageClass)) << "the page went by its own way back";
    if (under) {
        EXPECT_TRUE(app.hub()->isExists(under)) << "the page under it stays";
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

INSTANTIATE_TEST_SUITE_P(Pages, LinkOverLateReply,
                         ::testing::Values(LateReply{"feedbackPage", Late::Feedback},
                                           LateReply{"userCentreRebindPage", Late::Rebind},
                                           LateReply{"worksOwnNumberCheck", Late::WorkNumberCheck}),
                         [](const ::testing::TestParamInfo<LateReply>& info) { return std::string(info.param.name); });

} // namespace
