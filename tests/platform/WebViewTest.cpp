/*
 * Counts the web view's finished and failed signals to check that a later load replaces an earlier
 * one silently, and that showing a first page leaves the host's native window as it was. The
 * second check needs an X display, so the test that normally runs starts this same executable as a
 * child process under Xvfb. It then judges the child by its exit code and its printed output.
 */
#include "platform/ui/WebView.h"
#include "tests/support/TestSupport.h"
#include "tests/support/XvfbDisplay.h"
#include "tests/support/EndsWithTestProgram.h"

#include <QPointer>
#include <QProcess>
#include <QSignalSpy>
#include <QWindow>
#include <gtest/gtest.h>

namespace {

constexpr int kWebTimeoutMs = 30000;

TEST(WebView, ANewerLoadSupersedesTheRunningOneWhichReportsNothing)
{
    QWidget window;
    auto* web = new plat::WebView(&window, QRectF(0, 0, 320, 200));
    QSignalSpy finished(web, &plat::WebView::finished);
    QSignalSpy failed(web, &plat::WebView::failed);

    // The test waits for nothing between these two calls, so the second load arrives before the
    // first has been given time to report. The counts must then be one finished and no failed.
    web->loadUrl(QUrl(QStringLiteral("http://127.0.0.1:1/none.html")));
    web->loadHtml(QStringLiteral("<p>规则</p>"));
    ASSERT_TRUE(test::waitUntil([&] { return finished.count() == 1; }, kWebTimeoutMs));
    EXPECT_EQ(failed.count(), 0);
    EXPECT_FALSE(web->isLoading());
    EXPECT_TRUE(web->url().isEmpty());

    // An address that does not answer fails once.
    web->loadUrl(QUrl(QStringLiteral("http://127.0.0.1:1/none.html")));
    EXPECT_TRUE(web->isLoading());
    ASSERT_TRUE(test::waitUntil([&] { return failed.count() == 1; }, kWebTimeoutMs));
    EXPECT_EQ(finished.count(), 1);
}

} // namespace

namespace {

// Run only as a child of the test below, on an X display: there a web view
// that wanted a GL surface would make Qt destroy and re-create the window.
TEST(WebViewChild, DISABLED_TheFirstPageKeepsItsWindow)
{
    QWidget window;
    window.resize(320, 480);
    auto* body = new QWidget(&window);
    body->resize(320, 480);
    window.show();
    ASSERT_TRUE(test::waitUntil([&] { return window.windowHandle() && window.windowHandle()->isExposed(); }, 10000));
    // A QPointer turns null when its object is deleted. A window that was destroyed and replaced
    // is therefore noticed, and the check before the last comparison keeps it from dereferencing a
    // dead handle.
    QPointer<QWindow> handle = window.windowHandle();
    const WId id = window.winId();
    const QSurface::SurfaceType surface = handle->surfaceType();

    auto* web = new plat::WebView(body, QRectF(0, 0, 320, 200));
    QSignalSpy finished(web, &plat::WebView::finished);
    web->loadHtml(QStringLiteral("<p>规则</p>"));
    ASSERT_TRUE(test::waitUntil([&] { return finished.count() == 1; }, kWebTimeoutMs));
    EXPECT_EQ(window.windowHandle(), handle.data());
    EXPECT_EQ(window.winId(), id);
    ASSERT_TRUE(handle);
    EXPECT_EQ(handle->surfaceType(), surface);
}

TEST(WebView, TheFirstPageKeepsItsWindowOnADisplay)
{
    test::XvfbDisplay display;
    if (!display.start())
        GTEST_SKIP() << "no Xvfb";
    QProcess child;
    child.setProcessEnvironment(display.environment());
    child.setProcessChannelMode(QProcess::MergedChannels);
    test::endsWithTestProgram(child);
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_also_run_disabled_tests", "--gtest_filter=WebViewChild.DISABLED_TheFirstPageKeepsItsWindow"});
    // The child's own waits add up to at most 10 + 30 + 30 seconds' worth of limits, well inside
    // these 120 seconds, so a slow page is reported by the child itself.
    ASSERT_TRUE(child.waitForFinished(120000));
    const QString output = QString::fromLocal8Bit(child.readAll());
    EXPECT_EQ(child.exitCode(), 0) << output.right(3000).toStdString();
    // gtest by default also exits with 0 when a filter matches no test, so the exit code alone
    // would not prove that the child test ran.
    EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.right(3000).toStdString();
}

} // namespace
