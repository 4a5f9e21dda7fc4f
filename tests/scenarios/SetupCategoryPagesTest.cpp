// Every page that sets the program's setup category, found in the sources:
// a link over it opens a studio that makes ring-back tones whatever the page
// chose, and once the page goes by its own Back the page below works in the
// kind it showed before.

#include "catalogue/pages/ActivityDetailController.h"
#include "catalogue/pages/LibHomeController.h"
#include "core/LocalRecordManager.h"
#include "crbt/pages/ColorRingMainMgrController.h"
#include "playback/PlayUtil.h"
#include "tests/scenarios/CategoryPageSteps.h"
#include "tests/scenarios/StudioLeaving.h"
#include "tests/support/CellMenus.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <optional>

namespace {

using namespace studioscenario;

// The page a link is opened over.
enum class Over { UserCentre, FriendPage, RingBackManager, CallToneLibrary, DiyTab, Activity };

// A class (its path under src, without the suffix) that sets the setup
// category: the page a link is opened over to show it, or why no link can
// be over what it set.
struct Setter
{
    const char* source;
    std::optional<Over> over;
    const char* whyNoLink = nullptr;
};

const Setter kSetters[] = {
    {"account/pages/UserCenterController", Over::UserCentre},
    {"ringtones/pages/FriendDetailController", Over::FriendPage},
    {"crbt/pages/ColorRingMainMgrController", Over::RingBackManager},
    // The side menu's ring-back row sets it as it opens the manager.
    {"account/pages/AccountHomeController", Over::RingBackManager},
    {"catalogue/pages/LibHomeController", Over::CallToneLibrary},
    {"navigation/MainViewController", Over::DiyTab},
    {"catalogue/pages/ActivityDetailController", Over::Activity},
    {"navigation/RootViewController", Over::Activity},
    {"catalogue/pages/ActivityExplainController", std::nullopt,
     "sets it only as 我要参加 opens the activity's studio: a link ends that studio's work as any other's "
     "(the link table's activity rows)"},
    {"crbt/pages/CRBTReplaceController", std::nullopt,
     "a step of a ring-back setting: a link ends it with the setting (the link table's replace-page rows)"},
    {"studio/pages/SelMusicViewController", std::nullopt,
     "the studio's background picker: a link ends it with the work, and what it set goes back (the link "
     "table's picker rows)"},
    {"studio/pages/IPodMusicViewController", std::nullopt,
     "the phone's music under the background picker: a link ends it with the work (the link table's cutter row)"},
    {"navigation/StartupChain", std::nullopt,
     "the launch's advertisement, before the home page: it sets the ring-back category for the ring list or "
     "studio it opens, which the other rows cover"},
};

// The classes whose sources set the category, read from the source tree:
// a class added later that sets it fails the table until it has a row.
QStringList settersInSources()
{
    const QDir root(QStringLiteral(RC_SOURCE_TREE));
    static const QRegularExpression sets(QStringLiteral(R"(\bsetSetupCategory\s*\(|\bSetupCategoryHold\b)"));
    const QStringList own{QStringLiteral("core/Global"), QStringLiteral("shell/SetupCategoryHold")};
    QStringList found;
    QDirIterator it(root.path(), {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly) || !sets.match(QString::fromUtf8(file.readAll())).hasMatch())
            continue;
        const QFileInfo info(root.relativeFilePath(path));
        const QString name = info.path() + u'/' + info.completeBaseName();
        if (!own.contains(name) && !found.contains(name))
            found << name;
    }
    found.sort();
    return found;
}

TEST(SetupCategorySetters, EveryClassThatSetsTheCategoryHasARow)
{
    QStringList rows;
    for (const Setter& setter : kSetters) {
        rows << QString::fromLatin1(setter.source);
        EXPECT_NE(setter.over.has_value(), setter.whyNoLink != nullptr) << setter.source;
    }
    rows.sort();
    const QStringList found = settersInSources();
    ASSERT_FALSE(found.isEmpty()) << "the source tree is read";
    EXPECT_EQ(found, rows) << "a class that sets the setup category needs a row: a link over its page, or why "
                              "none can be";
}

class LinkOverCategoryPage : public StudioLeaving, public ::testing::WithParamInterface<Over>
{
protected:
    void TearDown() override
    {
        PlayUtil::stop();
        StudioLeaving::TearDown();
    }

    // The home page as the row leaves it, then the page on top: its class.
    QString openPage(Over over)
    {
        switch (over) {
        case Over::UserCentre:
            enter(Studio::DiyTab);
            steps::openUserCentre(app);
            return QStringLiteral("UserCenterController");
        case Over::FriendPage:
            steps::openOwnFriendPage(app);
            if (auto* page = qobject_cast<FriendDetailController*>(app.topPage())) {
                // The call ringtone's 设置: the page takes its category; the sheet is let go.
                app.tap(page->btnSets[0]);
                EXPECT_TRUE(steps::tapSheetEntry(QStringLiteral("取消")));
                EXPECT_EQ(Global::getCurrentSetupCategory(), 1);
            }
            return QStringLiteral("FriendDetailController");
        case Over::RingBackManager:
            openCallToneLibrary();
            leaveBySideMenu();
            EXPECT_TRUE(app.waitForTopPage(QStringLiteral("ColorRingMainMgrController")));
            EXPECT_TRUE(app.waitForNoLoading());
            return QStringLiteral("ColorRingMainMgrController");
        case Over::CallToneLibrary:
            openCallToneLibrary();
            return QStringLiteral("QzMenuController");
        case Over::DiyTab:
            enter(Studio::DiyTab);
            return QStringLiteral("QzMenuController");
        case Over::Activity:
            openCallToneLibrary();
            EXPECT_NE(openFirstActivity(), nullptr);
            return QStringLiteral("ActivityDetailController");
        }
        return {};
    }

    void openCallToneLibrary()
    {
        selectSegment(CallTone);
        LibHomeController* library = app.home()->libraryHome();
        EXPECT_TRUE(waitUntil([&] { return firstToneRow(library) >= 0 && !library->_cmdGetTop; }, 20000));
        EXPECT_TRUE(app.waitForNoLoading());
    }

    // The side menu a page was opened from closes as a person closes it.
    void closeSideMenu()
    {
        QzMenuController* menu = app.hub()->getMenuController();
        if (menu->menuFlag() & QzMenuController::ShowingLeft)
            app.tap(app.home()->btnMenu());
        EXPECT_TRUE(waitUntil([&] { return !(menu->menuFlag() & QzMenuController::ShowingLeft); }));
    }

    // A take finished in the studio: the sheet that follows the filed work.
    QStringList finishedWorkSheet(PageRingDIY* s, Studio studio)
    {
        recordOneTake(s, 1500);
        if (!converted(s, studio))
            return {};
        return steps::sheetEntries();
    }

    static inline const QStringList kRingBackSheet{QStringLiteral("设为默认彩铃"), QStringLiteral("联系人彩铃"),
                                                   QStringLiteral("取消")};
};

TEST_P(LinkOverCategoryPage, TheLinksStudioMakesRingBackTonesAndThePageBelowKeepsItsKind)
{
    const Over over = GetParam();
    start(true);
    const int homeCategory = Global::getCurrentSetupCategory();
    const QString page = openPage(over);
    ASSERT_FALSE(HasFailure());
    ASSERT_TRUE(app.waitForTopPage(page));
    const int categoryUnder = over == Over::FriendPage || over == Over::Activity ? homeCategory
                                                                                 : Global::getCurrentSetupCategory();

    // The link's studio, whatever the page chose.
    PageRingDIY* s = openLinkStudio(kLink);
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(steps::sheetEntries().isEmpty());
    EXPECT_EQ(finishedWorkSheet(s, Studio::Pushed), kRingBackSheet);
    const TrackInfoPtr work = s->_curSelTrk;
    ASSERT_TRUE(work);
    ASSERT_TRUE(steps::tapSheetEntry(QStringLiteral("取消")));
    // Not set, so offered for saving on the way out; then among the drafts.
    app.tap(s->btnBack);
    InputAlertView* save = shownInputAlert();
    ASSERT_NE(save, nullptr) << "Back asks about the work";
    app.tap(save->btnDetermine);
    ASSERT_TRUE(app.waitForTopPage(page));
    EXPECT_TRUE(holds(LocalRecordManager::getDIYListWithType(3), work)) << "the work is listed in 草稿箱";

    // The page's own Back; the page below works in its own kind.
    if (page != QLatin1String("QzMenuController")) {
        auto* top = qobject_cast<PageBase*>(app.topPage());
        ASSERT_TRUE(top && top->btnBack);
        app.tap(top->btnBack);
        ASSERT_TRUE(app.waitForTopPage(QStringLiteral("QzMenuController")));
    }
    closeSideMenu();
    switch (over) {
    case Over::UserCentre:
    case Over::DiyTab: {
        // The DIY tab's studio, back in the home page's body.
        PageRingDIY* tab = studio();
        ASSERT_TRUE(tab && tab->view()->isVisible());
        closeHelp(tab);
        EXPECT_EQ(finishedWorkSheet(tab, Studio::DiyTab), kRingBackSheet);
        break;
    }
    case Over::RingBackManager:
    case Over::CallToneLibrary: {
        // The library still acts for the call ringtones it shows.
        LibHomeController* library = app.home()->libraryHome();
        const int row = firstToneRow(library);
        ASSERT_GE(row, 0);
        app.tapRow(library->baseTableView, row);
        EXPECT_EQ(test::cellMenuTitles(library).value(0), QStringLiteral("设为电话铃声"));
        library->doRemoveCellMenu();
        break;
    }
    case Over::FriendPage:
    case Over::Activity:
        // The tab below chooses no kind: the program's is the one found.
        EXPECT_EQ(Global::getCurrentSetupCategory(), categoryUnder);
        EXPECT_FALSE(Global::isEditRingtoneState()) << "no contact stays chosen";
        break;
    }
}

// A link without a name puts the studio in the home page's body under the
// user centre: once the user centre goes, it does not hand the DIY tab the
// call-tone category it found over the library.
TEST_F(LinkOverCategoryPage, AFreeRecordingLinkUnderTheUserCentreLeavesTheDiyTabMakingRingBackTones)
{
    start(true);
    openCallToneLibrary();
    ASSERT_NO_FATAL_FAILURE(steps::openUserCentre(app));
    ASSERT_TRUE(app.delegate()->application_openURL_sourceApplication_annotation(
        QStringLiteral("gtdiy://x?action=diy"), QString()));
    EXPECT_TRUE(app.home()->btnDIY->isSelected());
    auto* centre = qobject_cast<PageBase*>(app.topPage());
    ASSERT_TRUE(centre && centre->btnBack);
    app.tap(centre->btnBack);
    ASSERT_TRUE(app.waitForTopPage(QStringLiteral("QzMenuController")));
    closeSideMenu();
    PageRingDIY* tab = studio();
    ASSERT_TRUE(tab && tab->view()->isVisible());
    closeHelp(tab);
    EXPECT_EQ(finishedWorkSheet(tab, Studio::DiyTab), kRingBackSheet);
}

std::string overName(const ::testing::TestParamInfo<Over>& info)
{
    static const char* const names[] = {"userCentre", "friendPage", "ringBackManager", "callToneLibrary", "diyTab",
                                        "activity"};
    return names[int(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Pages, LinkOverCategoryPage,
                         ::testing::Values(Over::UserCentre, Over::FriendPage, Over::RingBackManager,
                                           Over::CallToneLibrary, Over::DiyTab, Over::Activity),
                         overName);

} // namespace
