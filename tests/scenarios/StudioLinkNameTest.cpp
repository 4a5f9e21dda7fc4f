#include "navigation/PallimorAppDelegate.h"
#include "navigation/RootViewController.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Window.h"
#include "studio/pages/PageRingDIY.h"
#include "tests/support/AppScenario.h"
#include "tests/support/RenderToPng.h"
#include "tests/support/TestSupport.h"

#include <QImage>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

// Whether two pictures of one size agree in the columns [from, to) (points).
bool sameColumns(const QImage& a, const QImage& b, qreal from, qreal to)
{
    const qreal scale = qreal(a.width()) / 280;
    for (int x = int(from * scale); x < int(to * scale) && x < a.width(); ++x)
        for (int y = 0; y < a.height(); ++y)
            if (a.pixel(x, y) != b.pixel(x, y))
                return false;
    return true;
}

} // namespace

// A link's long name on the studio's background bar is cut with an ellipsis
// within the bar's text space: nothing of it runs under the bar's arrow or
// past its left end, on both screens.
TEST(StudioLinkName, ALongNameIsCutWithinTheBarBesideItsArrow)
{
    const QString name = QString(QStringLiteral("一首很长很长的歌名")).repeated(7).left(60);
    ASSERT_EQ(name.size(), 60);
    const QString link = QStringLiteral("gtdiy://x?action=diy&name=%1&code=1000&backurl=x")
                             .arg(QString::fromLatin1(QUrl::toPercentEncoding(name)));
    for (int height : {480, 568}) {
        SCOPED_TRACE(height);
        test::AppScenario app;
        app.setProfileValue(QStringLiteral("screenHeight"), height);
        ASSERT_TRUE(app.launchSignedIn());
        ASSERT_TRUE(app.waitForNoLoading());
        ASSERT_TRUE(app.delegate()->application_openURL_sourceApplication_annotation(link, QString()));
        ASSERT_TRUE(app.waitForTopPage(QStringLiteral("PageRingDIY")));
        auto* s = qobject_cast<PageRingDIY*>(app.hub()->getRingDiyController());
        ASSERT_NE(s, nullptr);
        // The link's tone comes first; the help of a first visit lies over the page until tapped.
        ASSERT_TRUE(test::waitUntil([&] { return s->viewImport->isHidden(); }, 150000));
        if (s->viewHelp->isVisible())
            app.tap(s->viewHelp);
        ASSERT_TRUE(test::waitUntil([&] { return !s->viewHelp->isVisible(); }));
        ASSERT_EQ(s->btnSelMusic->title(), name) << "the name is kept whole";
        test::renderToPng(app.window(), QStringLiteral("studio-long-link-name-%1").arg(height));

        plat::Button* bar = s->btnSelMusic;
        ASSERT_FALSE(s->imgSelMusicEnter->isHidden());
        const QImage named = test::renderImage(bar);
        bar->setTitle(QString());
        const QImage bare = test::renderImage(bar);
        bar->setTitle(name);
        ASSERT_EQ(named.size(), bare.size());
        EXPECT_FALSE(sameColumns(named, bare, 0, 280)) << "the name is drawn";
        EXPECT_TRUE(sameColumns(named, bare, s->imgSelMusicEnter->x(), 280)) << "nothing of the name under the arrow";
        EXPECT_TRUE(sameColumns(named, bare, 0, 20)) << "nothing of the name at the bar's left end";
    }
}
