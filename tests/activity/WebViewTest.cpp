/*
 * Checks that a web view reports only its latest load: HTML loaded over a pending address gives
 * one finished signal and no failure, while an address nobody answers gives one failure.
 */
#include "TestSupport.h"
#include "ui/WebView.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

constexpr int kWebTimeoutMs = 30000;

TEST(WebView, ANewerLoadSupersedesTheRunningOneWhichReportsNothing)
{
    QWidget window;
    auto* web = new plat::WebView(&window, QRectF(0, 0, 320, 200));
    QSignalSpy finished(web, &plat::WebView::finished);
    QSignalSpy failed(web, &plat::WebView::failed);

    web->loadUrl(QUrl(QStringLiteral("http://127.0.0.1:1/none.html")));
    web->loadHtml(QStringLiteral("<p>规则</p>"));
    ASSERT_TRUE(test::waitUntil([&] { return finished.count() == 1; }, kWebTimeoutMs));
    EXPECT_EQ(failed.count(), 0);
    EXPECT_FALSE(web->isLoading());
    // The HTML has no address, and that of the superseded load must not linger.
    EXPECT_TRUE(web->url().isEmpty());

    // An address that does not answer fails once.
    web->loadUrl(QUrl(QStringLiteral("http://127.0.0.1:1/none.html")));
    EXPECT_TRUE(web->isLoading());
    ASSERT_TRUE(test::waitUntil([&] { return failed.count() == 1; }, kWebTimeoutMs));
    EXPECT_EQ(finished.count(), 1);
}

} // namespace
