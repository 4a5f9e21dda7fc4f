// Memory: the program on its home page and after a browse (the segments, the
// foot tabs, a preview, a category's ring list), then with its first web
// page, against the floor program (first_frame_floor.cpp) and an empty Qt
// window at their first frame; each in a process of its own, on an X display
// (Xvfb) when the machine has one, offscreen otherwise. Resident memory
// (VmRSS) and its peak (VmHWM) from /proc. The program's side also tells
// whether OpenGL was loaded and whether the web page made the window anew.
#include "bench/ProcessMemory.h"
#include "bench/Rounds.h"
#include "catalogue/pages/LibHomeController.h"
#include "catalogue/pages/PageBaseAlert.h"
#include "catalogue/pages/RingListController.h"
#include "navigation/MainViewController.h"
#include "navigation/RootViewController.h"
#include "platform/ui/Button.h"
#include "platform/ui/TableView.h"
#include "platform/ui/WebView.h"
#include "platform/ui/Window.h"
#include "playback/PlayUtil.h"
#include "shell/XRSegmentControl.h"
#include "tests/support/AppScenario.h"
#include "tests/support/RefusedDefaultServer.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UiTouch.h"
#include "tests/support/XvfbDisplay.h"

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QWindow>
#include <cstdio>
#include <cstring>

namespace {

constexpr int kWaitMs = 30000;

// Whether a GL driver (Mesa's, which brings LLVM and its threads) is mapped
// into this process; Qt Gui links the small GL dispatch libraries anyway.
bool openGlLoaded()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = maps.readAll();
    return text.contains("_dri.so") || text.contains("libgallium") || text.contains("libLLVM");
}

void report(const char* stage)
{
    const bench::ProcessMemory memory = bench::ProcessMemory::ofThisProcess();
    std::printf("%s %lld %lld %d\n", stage, memory.resident, memory.peak, openGlLoaded() ? 1 : 0);
    std::fflush(stdout);
}

void tapRow(plat::TableView* table, int row)
{
    const QRectF r = table->rectForRowAtIndexPath({0, row});
    test::tapAt(table, QPointF(150, (r.center() - table->contentOffset()).y()));
}

// The program's side: the whole program in this process, as the scenario
// tests run it, on the display it was given. Prints one line a stage:
// "STAGE RESIDENT PEAK GL", and "recreated 0|1" for the web page.
int browse(int argc, char** argv)
{
    QApplication app(argc, argv);
    test::AppScenario scenario;
    scenario.setProfileValue(QStringLiteral("pushBehaviour"), QStringLiteral("silent"));
    scenario.setGuideSeen();
    if (!scenario.launch() || !scenario.waitForNoLoading(kWaitMs))
        return 1;
    MainViewController* home = scenario.home();
    LibHomeController* library = home->libraryHome();
    if (!test::waitUntil([&] { return library->_listData.size() == 20; }, kWaitMs) || !scenario.waitForNoLoading(kWaitMs))
        return 1;
    report("home");

    for (int segment : {1, 2, 0}) {
        scenario.tapAt(home->segmentedControl(), QPointF(24 + 48 * segment, 14));
        if (!scenario.waitForNoLoading(kWaitMs) || !test::waitUntil([&] { return !library->_listData.isEmpty(); }, kWaitMs))
            return 1;
    }
    for (plat::Button* tab : {home->btnDIY, home->btnActivity, home->btnUserManager, home->btnChimLorup}) {
        scenario.tap(tab);
        if (!scenario.waitForNoLoading(kWaitMs))
            return 1;
    }
    tapRow(library->baseTableView, 0);
    scenario.advance(PageBaseAlert::kPreviewDelayMs);
    if (!test::waitUntil([] { return PlayUtil::isPlaying(); }, kWaitMs))
        return 1;
    tapRow(library->baseTableView, 0);
    scenario.tap(library->btnType);
    if (!test::waitUntil([&] { return !library->_listLibData.isEmpty(); }, kWaitMs) || !scenario.waitForNoLoading(kWaitMs))
        return 1;
    tapRow(library->baseTableView, 0);
    if (!scenario.waitForTopPage(QStringLiteral("RingListController")))
        return 1;
    auto* list = qobject_cast<RingListController*>(scenario.topPage());
    if (!test::waitUntil([&] { return !list->pendingRequest() && !list->_listData.isEmpty(); }, kWaitMs)
        || !scenario.waitForNoLoading(kWaitMs))
        return 1;
    scenario.tap(list->btnBack);
    if (!test::waitUntil([&] { return scenario.topPage() == scenario.hub()->getMenuController(); }, kWaitMs))
        return 1;
    report("browsed");

    // The first web page, on the window as a page shows it.
    QWidget* top = scenario.window();
    const QWindow* platformWindow = top->windowHandle();
    const WId id = top->winId();
    auto* web = new plat::WebView(top, QRectF(0, 20, 320, 400));
    bool loaded = false;
    QObject::connect(web, &plat::WebView::finished, [&loaded] { loaded = true; });
    web->show();
    web->loadHtml(QStringLiteral("<p>活动规则</p>"));
    if (!test::waitUntil([&] { return loaded; }, kWaitMs))
        return 1;
    report("web");
    std::printf("recreated %d\n", top->windowHandle() != platformWindow || top->winId() != id ? 1 : 0);
    std::fflush(stdout);
    return 0;
}

struct Reading
{
    double resident = -1;
    double peak = -1;
    bool openGl = false;
};

// Runs a program and reads its "STAGE RESIDENT PEAK [GL]" lines; empty when
// it failed.
QMap<QString, Reading> readings(const QString& program, const QStringList& args, QProcessEnvironment env,
                                bool* recreated = nullptr)
{
    QProcess process;
    env.insert(QStringLiteral("RC_AUDIO_DEVICE"), QStringLiteral("null"));
    process.setProcessEnvironment(env);
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(program, args);
    if (!process.waitForFinished(300000) || process.exitCode() != 0) {
        process.kill();
        process.waitForFinished();
        return {};
    }
    QMap<QString, Reading> out;
    for (const QByteArray& line : process.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> f = line.split(' ');
        if (f.value(0) == "recreated" && recreated)
            *recreated = f.value(1) == "1";
        else if (f.size() >= 3)
            out.insert(QString::fromLatin1(f.at(0)), {f.at(1).toDouble(), f.at(2).toDouble(), f.value(3) == "1"});
    }
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    test::RefusedDefaultServer::install();
    if (argc > 1 && std::strcmp(argv[1], "--browse") == 0)
        return browse(argc, argv);

    QCoreApplication app(argc, argv);
    test::XvfbDisplay display;
    if (!display.start())
        std::printf("no Xvfb: memory measured offscreen\n");
    const QProcessEnvironment env = display.environment();
    constexpr int kRounds = 3;
    QList<double> home, browsed, browsedPeak, web, floor, floorPeak, empty;
    bool openGlAtHome = false, openGlBrowsing = false, openGlWeb = false, recreatedAny = false;
    for (int i = 0; i < kRounds; ++i) {
        bool recreated = false;
        const QMap<QString, Reading> ours = readings(QCoreApplication::applicationFilePath(), {QStringLiteral("--browse")},
                                                     env, &recreated);
        const Reading theFloor = readings(QStringLiteral(FLOOR_PATH), {}, env).value(QStringLiteral("memory"));
        const Reading theEmpty = readings(QStringLiteral(REFERENCE_PATH), {}, env).value(QStringLiteral("memory"));
        if (!ours.contains(QStringLiteral("web")) || theFloor.resident < 0 || theEmpty.resident < 0) {
            std::fprintf(stderr, "a program did not get through its round\n");
            return 1;
        }
        home << ours.value(QStringLiteral("home")).resident;
        browsed << ours.value(QStringLiteral("browsed")).resident;
        browsedPeak << ours.value(QStringLiteral("browsed")).peak;
        web << ours.value(QStringLiteral("web")).resident;
        floor << theFloor.resident;
        floorPeak << theFloor.peak;
        empty << theEmpty.resident;
        openGlAtHome = openGlAtHome || ours.value(QStringLiteral("home")).openGl;
        openGlBrowsing = openGlBrowsing || ours.value(QStringLiteral("browsed")).openGl;
        openGlWeb = openGlWeb || ours.value(QStringLiteral("web")).openGl;
        recreatedAny = recreatedAny || recreated;
    }
    const QString on = display.platformName();
    const bool within = bench::printRounds(QStringLiteral("resident on the home page, %1").arg(on), home, floor, 1.5,
                                           QStringLiteral("floor"), bench::kMebibytes);
    bench::printRounds(QStringLiteral("resident on the home page against the empty window, %1").arg(on), home, empty, 0,
                       QStringLiteral("empty window"), bench::kMebibytes);
    bench::printRounds(QStringLiteral("resident after browsing, %1").arg(on), browsed, floor, 0,
                       QStringLiteral("floor"), bench::kMebibytes);
    bench::printRounds(QStringLiteral("peak after browsing, %1").arg(on), browsedPeak, floorPeak, 0,
                       QStringLiteral("floor"), bench::kMebibytes);
    bench::printRounds(QStringLiteral("resident with the first web page, %1").arg(on), web, floor, 0,
                       QStringLiteral("floor"), bench::kMebibytes);
    std::printf("GL driver loaded on the home page: %s; after browsing: %s (goal: no)\n", openGlAtHome ? "yes" : "no",
                openGlBrowsing ? "yes" : "no");
    std::printf("GL driver loaded with the first web page: %s\n", openGlWeb ? "yes" : "no");
    std::printf("window made anew for the first web page: %s (goal: no)\n", recreatedAny ? "yes" : "no");
    return within && !openGlAtHome && !openGlBrowsing && !recreatedAny ? 0 : 1;
}
