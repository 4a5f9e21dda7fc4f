#include "tests/scenarios/StudioLeaving.h"

namespace {

using namespace studioscenario;

// How 作品 is left while its upload's registration is out at the server:
// its own Back after 取消 on the upload's dialog, or a link whose studio
// comes over it.
enum class Away { Back, Link };

// An upload of a work under 作品 that ends while the page is away: the work
// is not offered again on the device, and the page, when it shows again,
// lists it as the server's without a pull, with no strip left over.
class MyWorksAway : public StudioLeaving, public ::testing::WithParamInterface<Away>
{
};

TEST_P(MyWorksAway, TheUploadThatEndedMeanwhileIsListedAsUploaded)
{
    app.setServerArgs({QStringLiteral("--test-control")});
    start(true);
    activity = openFirstActivity();
    ASSERT_NE(activity, nullptr);
    // Two named works wait under 作品: 否 to their upload, then Back.
    QList<TrackInfoPtr> made;
    for (const QString& name : {QStringLiteral("离开时上传的作品"), QStringLiteral("留在设备上的作品")}) {
        PageRingDIY* s = makeActivityWork(activity, name);
        ASSERT_NE(s, nullptr);
        made << s->_curSelTrk;
        NormAlertView* question = steps::topAlert();
        ASSERT_TRUE(question && question->tag() == 500001);
        app.tap(question->btnCancel);
        app.tap(s->btnBack);
        ASSERT_TRUE(app.waitForTopPage(QStringLiteral("ActivityDetailController")));
    }
    const TrackInfoPtr uploaded = made.first();
    const TrackInfoPtr waiting = made.last();
    app.tap(activity->btnBack);
    ActivityCaseListController* works = openMyWorks();
    ASSERT_NE(works, nullptr);
    plat::Button* upload = openStrip(works, rowOf(works, uploaded));
    ASSERT_NE(upload, nullptr);
    const QString registration = QStringLiteral("upload_userring");
    ASSERT_TRUE(app.server().hold(registration));
    app.tap(upload);
    ASSERT_TRUE(waitUntil([&] { return app.server().held(registration) == 1; }, 30000));

    if (GetParam() == Away::Back) {
        // 取消 closes the dialog only: the registration went.
        ASSERT_NE(shownUploadDialog(), nullptr);
        app.tap(shownUploadDialog()->btnCancel);
        app.tap(works->btnBack);
        ASSERT_TRUE(app.waitForTopPage(QStringLiteral("QzMenuController")));
    } else {
        ASSERT_TRUE(app.delegate()->application_openURL_sourceApplication_annotation(kLink, QString()));
        ASSERT_TRUE(app.waitForTopPage(QStringLiteral("PageRingDIY")));
    }
    EXPECT_EQ(shownUploadDialog(), nullptr) << "the upload's dialog went with the page";
    int lists = app.commandCount(QStringLiteral("act_getworkslist"));
    ASSERT_TRUE(app.server().release(registration));
    ASSERT_TRUE(app.waitForCommand(registration, 1, 30000));
    ASSERT_TRUE(operationsDone());
    app.advance(1000);
    EXPECT_EQ(app.commandCount(QStringLiteral("act_getworkslist")), lists) << "nothing fetched while away";

    // Uploaded, the work waits no more on the device; the other one still does.
    EXPECT_EQ(LocalRecordManager::getDIYActivityList(), QList<TrackInfoPtr>{waiting});
    EXPECT_EQ(filedFiles(uploaded->trkRecordID), QStringList{});
    EXPECT_EQ(serverWorks(), QStringList{uploaded->trkName});
    lists = app.commandCount(QStringLiteral("act_getworkslist"));

    // Back where 作品 shows again: under the link's studio it is the page
    // Back shows; else it is opened from the home page.
    if (GetParam() == Away::Link) {
        PageRingDIY* s = studio();
        ASSERT_TRUE(backgroundLoaded(s, 1000));
        closeHelp(s);
        app.tap(s->btnBack);
        ASSERT_TRUE(app.waitForTopPage(QStringLiteral("ActivityCaseListController")));
        ASSERT_TRUE(settled([&] {
            return !works->_cmdGetWorksList && !(PageBase::lockOverlay() && PageBase::lockOverlay()->isVisible());
        }));
    } else {
        works = openMyWorks();
        ASSERT_NE(works, nullptr);
    }
    EXPECT_EQ(app.commandCount(QStringLiteral("act_getworkslist")), lists + 1) << "fetched as it shows, without a pull";
    test::renderToPng(app.window(), QStringLiteral("my-works-after-away-upload"));
    expectMyWorksTrue(works, {uploaded}, {waiting});
    EXPECT_FALSE(steps::topAlert()) << topAlertText();
}

INSTANTIATE_TEST_SUITE_P(Ways, MyWorksAway, ::testing::Values(Away::Back, Away::Link),
                         [](const ::testing::TestParamInfo<Away>& info) {
                             return std::string(info.param == Away::Back ? "back" : "link");
                         });

} // namespace
