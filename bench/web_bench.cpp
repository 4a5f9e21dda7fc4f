// Opens a page of ringserver in the program's web page host (the page, its
// web view on the engine's module, the bridge) against a bare QWebEngineView
// loading the same page in the same run, and prints the ratio (goal 1.2x).
// Both are timed from being made to the end of the load, after one warm-up
// load each, alternating.

#include "account/pages/ZetWebViewController.h"
#include "bench/BenchSupport.h"
#include "bench/Rounds.h"
#include "platform/ui/WebView.h"
#include "tests/support/RingServerProcess.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QWebEngineView>

#include <cstdio>

namespace {

constexpr int kRuns = 9;
constexpr int kLoadMs = 60000;

double openInHost(const QUrl& page)
{
    QElapsedTimer clock;
    clock.start();
    auto* host = new ZetWebViewController;
    host->initWithURL(page.toString());
    host->view()->setGeometry(0, 0, 320, 460);
    host->view()->show();
    bool done = false;
    QObject::connect(host->mainWebView, &plat::WebView::finished, host, [&] {
        if (host->mainWebView->currentUrl() == page)
            done = true;
    });
    const bool loaded = test::waitUntil([&] { return done; }, kLoadMs);
    const double seconds = clock.nsecsElapsed() / 1e9;
    delete host;
    return loaded ? seconds : -1;
}

double openBare(const QUrl& page)
{
    QElapsedTimer clock;
    clock.start();
    auto* view = new QWebEngineView;
    view->setGeometry(0, 0, 320, 366);
    view->show();
    bool done = false;
    QObject::connect(view, &QWebEngineView::loadFinished, view, [&](bool ok) { done = ok; });
    view->load(page);
    const bool loaded = test::waitUntil([&] { return done; }, kLoadMs);
    const double seconds = clock.nsecsElapsed() / 1e9;
    delete view;
    return loaded ? seconds : -1;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    bench::BenchEnvironment env;
    if (!env.ok()) {
        std::fprintf(stderr, "web_bench: ringserver did not start\n");
        return 1;
    }
    const QUrl page(env.server().baseUrl() + QStringLiteral("/webapp/second.html"));
    // The engine starts once for the process: warm both up first.
    if (openInHost(page) < 0 || openBare(page) < 0) {
        std::fprintf(stderr, "web_bench: the page did not load\n");
        return 1;
    }
    QList<double> project, reference;
    for (int i = 0; i < kRuns; ++i) {
        project << openInHost(page);
        reference << openBare(page);
    }
    if (project.contains(-1) || reference.contains(-1)) {
        std::fprintf(stderr, "web_bench: a load did not end\n");
        return 1;
    }
    return bench::printRounds(QStringLiteral("opening a web page"), project, reference, 1.2,
                              QStringLiteral("QWebEngineView"))
        ? 0
        : 1;
}
