#include "tests/server/ServerClient.h"
#include "tests/support/PageSteps.h"

#include "core/CMDHelper.h"
#include "core/Global.h"
#include "crbt/CRBTManager.h"
#include "crbt/CRBTUpload.h"
#include "crbt/pages/CRBTReplaceController.h"
#include "crbt/pages/UCColorRingRemoteCell.h"
#include "navigation/MainViewController.h"
#include "navigation/RootViewController.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Window.h"
#include "platform/UserDefaults.h"
#include "studio/pages/PageRingDIY.h"
#include "tests/studio/StudioFixtures.h"
#include "tests/support/AppScenario.h"
#include "tests/support/Dialogs.h"
#include "tests/support/RenderToPng.h"
#include "tests/support/ScenarioFixture.h"
#include "tests/support/TestSupport.h"

#include <QJsonArray>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>

using test::waitUntil;

namespace {

// The personal library full of catalogue tones while a DIY place is free: a
// work made in the studio and set as the default tone waits aside at the
// carrier until the user gives up one of the library's tones for it.
class PersonalLibraryFullScenario : public test::ScenarioFixture
{
protected:
    // The waits for the replacement move the program clock in 100 ms steps
    // while each request takes real time: no request may time out meanwhile.
    void SetUp() override { CMDHelper::setIdleTimeoutMs(24 * 3600 * 1000); }
    void TearDown() override
    {
        ScenarioFixture::TearDown();
        CMDHelper::setIdleTimeoutMs(savedIdleTimeoutMs);
    }

    // The verified user with one DIY place, recording from a loud 440 Hz
    // feed, the personal library filled with the catalogue tones `held`.
    void start()
    {
        const QString feed = feeds.filePath(QStringLiteral("voice.wav"));
        ASSERT_TRUE(studiotest::writeWav(feed, studiotest::stereo(44100 * 10, [](qint64 i) {
                                             return int16_t(std::lround(12000 * std::sin(2 * M_PI * 440.0 * double(i) / 44100)));
                                         })));
        app.setProfileValue(QStringLiteral("recorderFeed"), feed);
        app.setServerArgs({QStringLiteral("--diymax"), QStringLiteral("1")});
        app.setVerifiedUser();
        ASSERT_TRUE(app.launchSignedIn());
        ASSERT_TRUE(app.waitForNoLoading());

        carrier.usercode = Global::getDeviceIdentifier();
        carrier.login(plat::UserDefaults::value(Global::kPushTokenKey).toString());
        ASSERT_GT(carrier.uid, 0);
        for (qint64 ringid = 1000; ringid < 1010; ++ringid) {
            ASSERT_EQ(data(carrier.command(QStringLiteral("set_user_crbt"), {{QStringLiteral("caller"), QString()},
                                                                             {QStringLiteral("callername"), QString()},
                                                                             {QStringLiteral("ringid"), QString::number(ringid)},
                                                                             {QStringLiteral("idtype"), QStringLiteral("1")},
                                                                             {QStringLiteral("mode"), QStringLiteral("1")},
                                                                             {QStringLiteral("issyn"), QStringLiteral("1")}}))
                          .value(QStringLiteral("res")).toInt(),
                      1);
        }
        held = library().keys();
        ASSERT_EQ(held.size(), 10);
        CRBTManager::instance()->doGetColorRingList(1);
        ASSERT_TRUE(waitUntil([] { return CRBTManager::instance()->colorRingList().size() == 10; }, 20000));
        ASSERT_TRUE(CRBTManager::instance()->isPersonalColorRingFull());
        ASSERT_FALSE(CRBTManager::instance()->isDIYColorRingFull());
        ASSERT_TRUE(app.waitForNoLoading());
    }

    static QJsonObject data(const test::ServerClient::Reply& reply) { return reply.json().value(QStringLiteral("data")).toObject(); }

    // The library as the server lists it: each tone's identifier and callers.
    QMap<qint64, QString> library()
    {
        QMap<qint64, QString> tones;
        for (const QJsonValue& row : data(carrier.command(QStringLiteral("get_crbt_list"), {{QStringLiteral("type"), QStringLiteral("2")}}))
                                         .value(QStringLiteral("list")).toArray())
            tones.insert(row.toObject().value(QStringLiteral("objid")).toInteger(), row.toObject().value(QStringLiteral("caller")).toString());
        return tones;
    }

    static QString topAlertText() { return steps::topAlert() ? steps::topAlert()->lblMsg->text() : QString(); }

    test::ServerClient carrier{app.server()};
    QList<qint64> held;
    QTemporaryDir feeds;
    const int savedIdleTimeoutMs = CMDHelper::idleTimeoutMs();
};

TEST_F(PersonalLibraryFullScenario, TheWorkSetAsDefaultReplacesAChosenToneOfTheFullLibrary)
{
    ASSERT_NO_FATAL_FAILURE(start());
    app.tap(app.home()->btnDIY);
    auto* s = qobject_cast<PageRingDIY*>(app.hub()->getRingDiyController());
    ASSERT_NE(s, nullptr);
    if (s->viewHelp->isVisible())
        app.tap(s->viewHelp);

    // One take, finished and converted.
    app.tap(s->btnBottomLeft);
    app.advance(100);
    ASSERT_TRUE(s->isRecording());
    app.advance(1500);
    app.tap(s->btnStop);
    app.tap(s->btnBottomRight);
    app.advance(100);
    app.advance(100);
    ASSERT_TRUE(waitUntil([&] { return s->isCompressed && !s->compressAlert(); }, 60000));
    const TrackInfoPtr work = s->_curSelTrk;
    ASSERT_TRUE(work);

    // The warning that setting it replaces a tone, then the sheet.
    ASSERT_TRUE(waitUntil([] { return steps::topAlert(); }));
    NormAlertView* warning = steps::topAlert();
    ASSERT_EQ(warning->tag(), CRBTManager::kTagPersonalFull);
    EXPECT_TRUE(test::alertSays(QStringLiteral("彩铃库彩铃已满，继续设置将替换现有彩铃。")));
    app.tap(warning->btnOnly);
    ASSERT_TRUE(steps::tapSheetEntry(QStringLiteral("设为默认彩铃")));
    NormAlertView* confirm = steps::topAlert();
    ASSERT_TRUE(confirm && confirm->tag() == 100503);
    app.tap(confirm->btnDetermine);

    ASSERT_TRUE(app.waitForCommand(QStringLiteral("upload_userring"), 1, 30000));
    ASSERT_TRUE(waitUntil(
        [&] {
            app.advance(CRBTUpload::kSuccessEventDelayMs);
            return s->isUploaded || steps::topAlert();
        },
        30000));
    ASSERT_TRUE(s->isUploaded) << topAlertText().toStdString();
    const qint64 workId = work->trkID;
    // The work waits aside: the library is still the ten tones.
    EXPECT_EQ(library().keys(), held);

    // The personal library's replace page offers the ten tones.
    ASSERT_TRUE(app.waitForTopPage(QStringLiteral("CRBTReplaceController"), 20000)) << topAlertText().toStdString();
    auto* page = qobject_cast<CRBTReplaceController*>(app.topPage());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->replaceType(), 0);
    EXPECT_EQ(page->labelDesc->text(), QStringLiteral("您的铃音库彩铃数量已达到上限10，需从以下列表中选择一首进行替换。"));
    QList<qint64> offered;
    for (int i = 0; i < page->_listData.size(); ++i)
        offered << page->trackAt(i)->trkID;
    std::sort(offered.begin(), offered.end());
    EXPECT_EQ(offered, held);
    test::renderToPng(app.window(), QStringLiteral("personal-full-replace"));

    const TrackInfoPtr pick = page->trackAt(2);
    ASSERT_TRUE(pick);
    app.tapRow(page->baseTableView, 2, 12);
    auto* cell = dynamic_cast<UCColorRingRemoteCell*>(page->baseTableView->cellForRowAtIndexPath({0, 2}));
    ASSERT_TRUE(cell && !cell->viewFuncFriend->isHidden());
    app.tap(cell->btnConfirmChange);
    NormAlertView* replace = steps::topAlert();
    ASSERT_TRUE(replace && replace->tag() == CRBTReplaceController::kTagConfirm);
    app.tap(replace->btnDetermine);
    ASSERT_TRUE(waitUntil(
        [&] {
            app.advance(100);
            return app.topPage() && app.topPage()->metaObject()->className() == QByteArray("NotificationViewController");
        },
        30000))
        << topAlertText().toStdString();
    EXPECT_TRUE(app.waitForNoLoading());

    // The work in the chosen tone's place, the default tone; the library at its limit.
    QList<qint64> expected = held;
    expected.replace(held.indexOf(pick->trkID), workId);
    std::sort(expected.begin(), expected.end());
    const QMap<qint64, QString> after = library();
    EXPECT_EQ(after.keys(), expected);
    EXPECT_EQ(after.value(workId), QStringLiteral("0"));
    EXPECT_EQ(app.commandCount(QStringLiteral("del_crbt_setting")), 1);
}

} // namespace
