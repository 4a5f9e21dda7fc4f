// Every page that sets the program's setup category, found in the sources:
// a named link over it opens a studio that makes the kind of tone the page
// makes (ring-back tones over a page that makes none or a contact's
// template); once the studio goes the page works in its kind again, and once
// the page goes by its own Back the page below works in the kind it had.

#include "catalogue/pages/ActivityDetailController.h"
#include "catalogue/pages/LibHomeController.h"
#include "core/LocalRecordManager.h"
#include "crbt/pages/ColorRingMainMgrController.h"
#include "playback/PlayUtil.h"
#include "tests/scenarios/CategoryPageSteps.h"
#include "tests/scenarios/StudioLeaving.h"
#include "tests/support/CellMenus.h"
#include "tests/support/SystemRingtones.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <optional>

namespace {

using namespace studioscenario;

// The page a link is opened over.
enum class Over { UserCentre, FriendPage, RingBackManager, CallToneLibrary, DiyTab, Activity, ActivityTab, FriendsTab };

// A class (its path in the checkout, without the suffix) that sets the setup
// category: the page a link is opened over to show it, or why no link can
// be over what it set.
struct Setter
{
    const char* source;
    std::optional<Over> over;
    const char* whyNoLink = nullptr;
};

const Setter kSetters[] = {
    {"src/account/pages/UserCenterController", Over::UserCentre},
    {"src/ringtones/pages/FriendDetailController", Over::FriendPage},
    {"src/crbt/pages/ColorRingMainMgrController", Over::RingBackManager},
    {"src/catalogue/pages/LibHomeController", Over::CallToneLibrary},
    {"src/navigation/MainViewController", Over::DiyTab},
    {"src/catalogue/pages/ActivityDetailController", Over::Activity},
    {"src/navigation/RootViewController", Over::Activity},
    {"src/catalogue/pages/ActivityExplainController", std::nullopt,
     "sets it only as 我要参加 opens the activity's studio: a link ends that studio's work as any other's "
     "(the link table's activity rows)"},
    {"src/crbt/pages/CRBTReplaceController", std::nullopt,
     "a step of a ring-back setting: a link ends it with the setting (the link table's replace-page rows)"},
    {"src/studio/pages/SelMusicViewController", std::nullopt,
     "the studio's background picker: a link ends it with the work, and what it set goes back (the link "
     "table's picker rows)"},
    {"src/studio/pages/IPodMusicViewController", std::nullopt,
     "the phone's music under the background picker: a link ends it with the work (the link table's cutter row)"},
    {"src/studio/pages/CutMusicViewController", std::nullopt,
     "the cutter over the phone's music gives the studio back the category it had as its 完成 returns there; a "
     "link ends it with the work before it does, the picker's hold giving that category back (the link table's "
     "cutter row)"},
    {"src/studio/pages/PageRingDIY", std::nullopt,
     "the link's studio itself, holding the kind it makes while the stack holds it: what goes back when it "
     "leaves is what every other row shows"},
    {"src/navigation/StartupChain", std::nullopt,
     "the launch's advertisement, before the home page: it sets the ring-back category for the ring list or "
     "studio it opens, which the other rows cover"},
};

// The ways the category is set: the functions of Global that write it.
QStringList waysOfSetting()
{
    QFile global(QStringLiteral(RC_SOURCE_TREE "/src/core/Global.cpp"));
    if (!global.open(QIODevice::ReadOnly))
        return {};
    static const QRegularExpression writer(
        QStringLiteral(R"(\bGlobal::(\w+)\s*\([^)]*\)\s*\{[^}]*\bsetupCategory\s*=[^=])"));
    QStringList ways;
    for (auto it = writer.globalMatch(QString::fromUtf8(global.readAll())); it.hasNext();)
        ways << it.next().captured(1);
    return ways;
}

// The classes of the program's sources that set the category (by any of
// its ways, or by the hold pages keep it with): a class added later that
// sets it fails the table until it has a row.
QStringList settersInSources(const QStringList& ways)
{
    const QDir root(QStringLiteral(RC_SOURCE_TREE));
    const QRegularExpression sets(QStringLiteral(R"(\b(%1)\s*\(|\bSetupCategoryHold\b)").arg(ways.join(u'|')));
    const QStringList own{QStringLiteral("src/core/Global"), QStringLiteral("src/shell/SetupCategoryHold")};
    QStringList found;
    for (const QString& folder : {QStringLiteral("src"), QStringLiteral("app")}) {
        QDirIterator it(root.filePath(folder), {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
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
    const QStringList ways = waysOfSetting();
    EXPECT_TRUE(ways.contains(QStringLiteral("setSetupCategory"))) << "Global is read: " << ways.join(u' ').toStdString();
    EXPECT_TRUE(ways.contains(QStringLiteral("resumeSetupCategory"))) << ways.join(u' ').toStdString();
    const QStringList found = settersInSources(ways);
    ASSERT_FALSE(found.isEmpty()) << "the source tree is read";
    EXPECT_EQ(found, rows) << "a class that sets the setup category needs a row: a link over its page, or why "
                              "none can be";
}

// The sheet that follows a work the studio filed, for each kind of tone.
QStringList finishSheet(int kind)
{
    switch (kind) {
    case 1:
        return {QStringLiteral("设为电话铃声"), QStringLiteral("联系人铃声"), QStringLiteral("取消")};
    case 2:
        return {QStringLiteral("设为短信铃声"), QStringLiteral("联系人铃声"), QStringLiteral("取消")};
    default:
        return {QStringLiteral("设为默认彩铃"), QStringLiteral("联系人彩铃"), QStringLiteral("取消")};
    }
}

// The first entry of a catalogue row's menu, for each kind of tone.
QString firstMenuEntry(int kind)
{
    return kind == 1 ? QStringLiteral("设为电话铃声") : kind == 2 ? QStringLiteral("设为短信铃声") : QStringLiteral("设为默认彩铃");
}

class CategoryPages : public StudioLeaving
{
protected:
    void TearDown() override
    {
        PlayUtil::stop();
        StudioLeaving::TearDown();
    }

    // The home page as the row leaves it, then the page on top: its class. A
    // page that holds its own category is opened where the home page chooses
    // none (活动, 好友), the call ringtones chosen before: once the page goes,
    // nothing but its giving back brings that category back.
    QString openPage(Over over)
    {
        switch (over) {
        case Over::UserCentre:
            openCallToneLibrary();
            openActivityTab();
            steps::openUserCentre(app);
            return QStringLiteral("UserCenterController");
        case Over::FriendPage:
            openCallToneLibrary();
            steps::openOwnFriendPage(app);
            if (auto* page = qobject_cast<FriendDetailController*>(app.topPage())) {
                // The SMS tone's 设置: the page takes its category; the sheet is let go.
                app.tap(page->btnSets[1]);
                EXPECT_TRUE(steps::tapSheetEntry(QStringLiteral("取消")));
                EXPECT_EQ(Global::getCurrentSetupCategory(), 2);
            }
            return QStringLiteral("FriendDetailController");
        case Over::RingBackManager:
            openCallToneLibrary();
            openActivityTab();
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
        case Over::ActivityTab:
            // Right after the call ringtones' segment, which leaves its category.
            openCallToneLibrary();
            openActivityTab();
            return QStringLiteral("QzMenuController");
        case Over::FriendsTab:
            selectSegment(SmsTone);
            EXPECT_TRUE(app.waitForNoLoading());
            app.tap(app.home()->btnUserManager);
            EXPECT_TRUE(app.waitForNoLoading());
            return QStringLiteral("QzMenuController");
        }
        return {};
    }

    // The home page's tabs but the library's make ring-back tones, whatever
    // a page before them chose.
    static bool ringBackTab(Over over)
    {
        return over == Over::DiyTab || over == Over::ActivityTab || over == Over::FriendsTab;
    }

    static bool holdsItsOwn(Over over)
    {
        return over == Over::UserCentre || over == Over::FriendPage || over == Over::RingBackManager;
    }

    void openCallToneLibrary()
    {
        selectSegment(CallTone);
        LibHomeController* library = app.home()->libraryHome();
        EXPECT_TRUE(waitUntil([&] { return firstToneRow(library) >= 0 && !library->_cmdGetTop; }, 20000));
        EXPECT_TRUE(app.waitForNoLoading());
    }

    void openActivityTab()
    {
        app.tap(app.home()->btnActivity);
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

    // The menu of the list's first tone: its entries, the list left as it was.
    QStringList firstToneMenu(PageBaseAlert* list)
    {
        const int row = firstToneRow(list);
        if (row < 0)
            return {};
        app.tapRow(list->baseTableView, row);
        const QStringList titles = test::cellMenuTitles(list);
        list->doRemoveCellMenu();
        return titles;
    }
};

class LinkOverCategoryPage : public CategoryPages, public ::testing::WithParamInterface<Over>
{
};

TEST_P(LinkOverCategoryPage, TheLinksStudioMakesThePagesKindAndEachPageGivesBackWhatItFound)
{
    const Over over = GetParam();
    start(true);
    const int homeCategory = Global::getCurrentSetupCategory();
    const QString page = openPage(over);
    ASSERT_FALSE(HasFailure());
    ASSERT_TRUE(app.waitForTopPage(page));
    // What the page found: the call ringtones the rows chose before it.
    const int categoryUnder = over == Over::Activity ? homeCategory : 1;
    const int pageCategory = Global::getCurrentSetupCategory();
    const bool pageEditing = Global::isEditRingtoneState();
    // A page that makes no kind (the user centre), a contact's template or a tab: ring-back tones.
    const int kind = pageCategory >= 1 && pageCategory <= 3 && !pageEditing && !ringBackTab(over) ? pageCategory : 3;

    PageRingDIY* s = openLinkStudio(kLink);
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(steps::sheetEntries().isEmpty());
    EXPECT_EQ(finishedWorkSheet(s, Studio::Pushed), finishSheet(kind));
    const TrackInfoPtr work = s->_curSelTrk;
    ASSERT_TRUE(work);
    EXPECT_EQ(work->ringType, kind);
    ASSERT_TRUE(steps::tapSheetEntry(QStringLiteral("取消")));
    app.tap(s->btnBack);
    if (kind == 3) {
        // Not set, so offered for saving on the way out; then among the drafts.
        InputAlertView* save = shownInputAlert();
        ASSERT_NE(save, nullptr) << "Back asks about the work";
        app.tap(save->btnDetermine);
    }
    ASSERT_TRUE(app.waitForTopPage(page));
    EXPECT_TRUE(holds(kind == 3 ? LocalRecordManager::getDIYListWithType(3) : recordings(), work))
        << "the work is listed where its kind belongs";
    // The page works in its own kind again.
    EXPECT_EQ(Global::getCurrentSetupCategory(), pageCategory);
    EXPECT_EQ(Global::isEditRingtoneState(), pageEditing);

    // The page's own Back: what it found comes back.
    if (page != QLatin1String("QzMenuController")) {
        auto* top = qobject_cast<PageBase*>(app.topPage());
        ASSERT_TRUE(top && top->btnBack);
        app.tap(top->btnBack);
        ASSERT_TRUE(app.waitForTopPage(QStringLiteral("QzMenuController")));
    }
    closeSideMenu();
    if (holdsItsOwn(over)) {
        EXPECT_EQ(Global::getCurrentSetupCategory(), categoryUnder) << "the page gave back what it found";
        EXPECT_FALSE(Global::isEditRingtoneState()) << "no contact stays chosen";
    }
    switch (over) {
    case Over::DiyTab: {
        // The DIY tab's studio, back in the home page's body.
        PageRingDIY* tab = studio();
        ASSERT_TRUE(tab && tab->view()->isVisible());
        closeHelp(tab);
        EXPECT_EQ(finishedWorkSheet(tab, Studio::DiyTab), finishSheet(3));
        break;
    }
    case Over::CallToneLibrary:
        // The library still acts for the call ringtones it shows.
        EXPECT_EQ(firstToneMenu(app.home()->libraryHome()).value(0), firstMenuEntry(1));
        break;
    case Over::Activity:
        // The tab below chooses no kind: the program's is the one found.
        EXPECT_EQ(Global::getCurrentSetupCategory(), categoryUnder);
        EXPECT_FALSE(Global::isEditRingtoneState());
        break;
    default:
        break;
    }
}

std::string overName(const ::testing::TestParamInfo<Over>& info)
{
    static const char* const names[] = {"userCentre", "friendPage", "ringBackManager", "callToneLibrary", "diyTab",
                                        "activity",   "activityTab", "friendsTab"};
    return names[int(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Pages, LinkOverCategoryPage,
                         ::testing::Values(Over::UserCentre, Over::FriendPage, Over::RingBackManager,
                                           Over::CallToneLibrary, Over::DiyTab, Over::Activity, Over::ActivityTab,
                                           Over::FriendsTab),
                         overName);

// A named link over a page that makes one kind of tone: the link's studio
// makes that kind, and its work is set as that kind; Back, and the page's
// menus still offer its kind.
enum class KindPage { RingBackSegment, CallToneSegment, SmsToneSegment, CallToneList, SmsToneList, FriendSmsTemplate };

struct KindRow
{
    const char* name;
    KindPage page;
    int kind; // the link's studio's
    int pageKind;
};

void PrintTo(const KindRow& row, std::ostream* os)
{
    *os << row.name;
}

class LinkOverKindPage : public CategoryPages, public ::testing::WithParamInterface<KindRow>
{
protected:
    // The page, on top or in the home page's body: the list whose menus act for its kind.
    PageBaseAlert* openKindPage(KindPage page)
    {
        switch (page) {
        case KindPage::RingBackSegment:
        case KindPage::CallToneSegment:
        case KindPage::SmsToneSegment: {
            selectSegment(page == KindPage::RingBackSegment ? RingBack
                          : page == KindPage::CallToneSegment ? CallTone
                                                              : SmsTone);
            LibHomeController* library = app.home()->libraryHome();
            EXPECT_TRUE(waitUntil([&] { return firstToneRow(library) >= 0 && !library->_cmdGetTop; }, 20000));
            EXPECT_TRUE(app.waitForNoLoading());
            return library;
        }
        case KindPage::CallToneList:
            return openRingList(CallTone);
        case KindPage::SmsToneList:
            return openRingList(SmsTone);
        case KindPage::FriendSmsTemplate: {
            // 好友 → the own template → 短信铃声 设置 → 在线铃声: a library of its own, pushed.
            steps::openOwnFriendPage(app);
            auto* detail = qobject_cast<FriendDetailController*>(app.topPage());
            if (!detail)
                return nullptr;
            app.tap(detail->btnSets[1]);
            EXPECT_TRUE(steps::tapSheetEntry(QStringLiteral("在线铃声")));
            EXPECT_TRUE(app.waitForTopPage(QStringLiteral("LibHomeController")));
            auto* library = qobject_cast<LibHomeController*>(app.topPage());
            if (!library)
                return nullptr;
            EXPECT_TRUE(waitUntil([&] { return firstToneRow(library) >= 0 && !library->_cmdGetTop; }, 20000));
            EXPECT_TRUE(app.waitForNoLoading());
            return library;
        }
        }
        return nullptr;
    }

    // The restart question that follows a call or SMS tone set, let go.
    void letGoRestartQuestion()
    {
        app.advance(SetAsActions::kReportDelayMs + 100);
        if (NormAlertView* told = steps::topAlert(); told && test::alertSays(SetAsActions::kRestartMessage))
            app.tap(told->btnCancel);
    }

    // 设为…铃声 on the finish sheet, 是: the work installed on the device as
    // the default tone of its kind.
    void setAsDeviceTone(const TrackInfoPtr& work, int kind)
    {
        const QString key = kind == 1 ? RingtonesManager::kRingtonePrefKey : RingtonesManager::kSmsPrefKey;
        const QString other = kind == 1 ? RingtonesManager::kSmsPrefKey : RingtonesManager::kRingtonePrefKey;
        const QString otherBefore = test::preference(other);
        ASSERT_TRUE(steps::tapSheetEntry(firstMenuEntry(kind)));
        NormAlertView* confirm = steps::topAlert();
        ASSERT_NE(confirm, nullptr);
        EXPECT_TRUE(test::alertSays(kind == 1 ? QStringLiteral("是否将'%1'设置为您的默认来电铃声?").arg(work->trkName)
                                              : QStringLiteral("是否将'%1'设置为您的默认短信铃声?").arg(work->trkName)));
        app.tap(confirm->btnDetermine);
        QString guid;
        ASSERT_TRUE(waitUntil(
            [&] {
                app.advance(100);
                guid = test::indexedGuid(work->trkName);
                return !guid.isEmpty() && test::preference(key) == QStringLiteral("itunes:") + guid;
            },
            30000));
        EXPECT_EQ(test::preference(other), otherBefore);
        // The device's ringtone folder holds the filed work's bytes under that GUID.
        const QString installed = test::indexedFile(guid);
        ASSERT_FALSE(installed.isEmpty());
        EXPECT_EQ(readAll(plat::Paths::ringtoneFolder() + u'/' + installed), readAll(work->targetFilePath));
        letGoRestartQuestion();
    }

    // 设为默认彩铃 on the finish sheet: uploaded and set; the server's library holds it.
    void setAsRingBackTone(const TrackInfoPtr& work)
    {
        const int settings = app.commandCount(QStringLiteral("set_user_crbt"));
        ASSERT_NO_FATAL_FAILURE(setAsDefaultFromSheet());
        ASSERT_TRUE(waitUntil(
            [&] {
                app.advance(CRBTUpload::kSuccessEventDelayMs);
                return app.commandCount(QStringLiteral("set_user_crbt")) == settings + 1;
            },
            60000));
        ASSERT_TRUE(app.waitForTopPage(QStringLiteral("NotificationViewController"), 30000));
        carrier.usercode = Global::getDeviceIdentifier();
        carrier.login(plat::UserDefaults::value(Global::kPushTokenKey).toString());
        EXPECT_TRUE(serverDiyTones().contains(work->trkID)) << "the work in the carrier's library";
    }
};

TEST_P(LinkOverKindPage, TheLinksWorkIsSetAsThePagesKindAndThePageKeepsItsKind)
{
    const KindRow& row = GetParam();
    start(true);
    PageBaseAlert* list = openKindPage(row.page);
    ASSERT_NE(list, nullptr);
    ASSERT_FALSE(HasFailure());

    // The link's work: the studio offers it as the page's kind and sets it so.
    PageRingDIY* s = openLinkStudio(kNamedLink);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(finishedWorkSheet(s, Studio::Pushed), finishSheet(row.kind));
    const TrackInfoPtr work = s->_curSelTrk;
    ASSERT_TRUE(work);
    if (row.kind == 3) {
        ASSERT_NO_FATAL_FAILURE(setAsRingBackTone(work));
        // 通知好友's Back leads to where the setting began.
        auto* notify = qobject_cast<PageBase*>(app.topPage());
        ASSERT_TRUE(notify && notify->btnBack);
        app.tap(notify->btnBack);
    } else {
        ASSERT_NO_FATAL_FAILURE(setAsDeviceTone(work, row.kind));
        // A call ringtone set returns to the home page; an SMS tone leaves the studio on top.
        if (app.topPage() == s)
            app.tap(s->btnBack);
    }
    ASSERT_TRUE(waitUntil([&] { return app.topPage() != s; }, 20000));
    letGoRestartQuestion();
    // A tone set on the device returns to the home page: a list is opened again.
    if (!app.hub()->isExists(list) && list != app.home()->libraryHome()) {
        ASSERT_TRUE(app.waitForTopPage(QStringLiteral("QzMenuController")));
        list = openKindPage(row.page);
        ASSERT_NE(list, nullptr);
    }
    plat::ViewController* under = app.topPage();

    // A link, Back: the page's menus act for its kind. Their first entry
    // asks about it, and 否 sends nothing.
    s = openLinkStudio(kNamedLink);
    ASSERT_NE(s, nullptr);
    app.tap(s->btnBack);
    ASSERT_TRUE(waitUntil([&] { return app.topPage() == under; }, 20000)) << app.topPage()->metaObject()->className();
    EXPECT_EQ(steps::topAlert(), nullptr) << topAlertText();
    const int row0 = firstToneRow(list);
    ASSERT_GE(row0, 0);
    const bool friendsTone = row.page == KindPage::FriendSmsTemplate;
    app.tapRow(list->baseTableView, row0);
    const QStringList menu = test::cellMenuTitles(list);
    EXPECT_EQ(menu.value(0), friendsTone ? QStringLiteral("确认更换") : firstMenuEntry(row.pageKind))
        << menu.join(u' ').toStdString();
    list->doRemoveCellMenu();
    const int settings = app.commandCount(QStringLiteral("set_user_crbt"));
    const TrackInfoPtr tone = pressMenu(list, row0, menu.value(0));
    ASSERT_TRUE(tone);
    NormAlertView* confirm = steps::topAlert();
    ASSERT_NE(confirm, nullptr);
    static const char* const kinds[] = {"", "来电铃声", "短信铃声", "彩铃"};
    EXPECT_TRUE(test::alertSays(
        QStringLiteral("是否将'%1'设置为您的默认%2?").arg(tone->trkName, QString::fromUtf8(kinds[row.pageKind]))))
        << topAlertText();
    app.tap(confirm->btnCancel);
    EXPECT_EQ(app.commandCount(QStringLiteral("set_user_crbt")), settings);
}

INSTANTIATE_TEST_SUITE_P(
    Pages, LinkOverKindPage,
    ::testing::Values(KindRow{"ringBackSegment", KindPage::RingBackSegment, 3, 3},
                      KindRow{"callToneSegment", KindPage::CallToneSegment, 1, 1},
                      KindRow{"smsToneSegment", KindPage::SmsToneSegment, 2, 2},
                      KindRow{"callToneList", KindPage::CallToneList, 1, 1},
                      KindRow{"smsToneList", KindPage::SmsToneList, 2, 2},
                      KindRow{"friendsSmsTemplate", KindPage::FriendSmsTemplate, 3, 2}),
    [](const ::testing::TestParamInfo<KindRow>& info) { return std::string(info.param.name); });

// A link without a name over a pushed page: the pages over the home page
// leave, with the side menu they came from, and the studio shows in its
// body, on top, making ring-back tones.
enum class Pushed { UserCentre, CallToneList, FriendPage };

class FreeLinkOverPushedPage : public CategoryPages, public ::testing::WithParamInterface<Pushed>
{
};

TEST_P(FreeLinkOverPushedPage, TheStudioShowsOnTopInTheHomePagesBody)
{
    const Pushed pushed = GetParam();
    start(true);
    switch (pushed) {
    case Pushed::UserCentre:
        openCallToneLibrary();
        ASSERT_NO_FATAL_FAILURE(steps::openUserCentre(app));
        break;
    case Pushed::CallToneList:
        ASSERT_NE(openRingList(CallTone), nullptr);
        break;
    case Pushed::FriendPage:
        openCallToneLibrary();
        ASSERT_NO_FATAL_FAILURE(steps::openOwnFriendPage(app));
        // The call ringtone's 设置, the sheet let go: the page holds the call-tone category.
        app.tap(qobject_cast<FriendDetailController*>(app.topPage())->btnSets[0]);
        ASSERT_TRUE(steps::tapSheetEntry(QStringLiteral("取消")));
        break;
    }
    ASSERT_TRUE(app.delegate()->application_openURL_sourceApplication_annotation(
        QStringLiteral("gtdiy://x?action=diy"), QString()));
    ASSERT_TRUE(app.waitForTopPage(QStringLiteral("QzMenuController"))) << app.topPage()->metaObject()->className();
    // The side menu a page was opened from closed with it.
    QzMenuController* menu = app.hub()->getMenuController();
    EXPECT_TRUE(waitUntil([&] { return !(menu->menuFlag() & QzMenuController::ShowingLeft); }))
        << "the side menu stayed open over the studio";
    EXPECT_EQ(app.home()->view()->mapTo(app.window(), QPoint(0, 0)).x(), 0);
    PageRingDIY* tab = studio();
    ASSERT_TRUE(tab);
    EXPECT_TRUE(app.home()->btnDIY->isSelected());
    EXPECT_EQ(app.home()->bodyContent(), tab->view());
    ASSERT_TRUE(tab->view()->isVisible());
    closeHelp(tab);
    EXPECT_TRUE(underFinger(tab->btnBottomLeft)) << "the studio answers";
    EXPECT_EQ(finishedWorkSheet(tab, Studio::DiyTab), finishSheet(3));
    EXPECT_FALSE(Global::isEditRingtoneState());
}

std::string pushedName(const ::testing::TestParamInfo<Pushed>& info)
{
    static const char* const names[] = {"userCentre", "callToneList", "friendPage"};
    return names[int(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Pages, FreeLinkOverPushedPage,
                         ::testing::Values(Pushed::UserCentre, Pushed::CallToneList, Pushed::FriendPage), pushedName);

} // namespace
