/*
 * Lays the help pictures side by side in a scroll view that settles on whole pages, with a row of
 * dots below it. viewDidLoad picks the picture names for the edition and screen height, places the
 * pictures and links the scroll signals: scrolling moves the current dot through
 * scrollViewDidScroll, and the end of a drag brings the strip to the nearest picture.
 */
#include "account/pages/HelpController.h"

#include "core/Global.h"
#include "shell/TopBar.h"
#include "shell/UIPicPageControl.h"

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"

#include <cmath>

using namespace plat;

HelpController::HelpController(QObject* parent) : PageBase(parent) {}

QStringList HelpController::pictureNames(int edition, bool tall)
{
    const int count = edition == 8 ? 4 : 5;
    QStringList names;
    for (int i = 1; i <= count; ++i)
        names << (tall ? QStringLiteral("help_%1-568h@2x.jpg").arg(i) : QStringLiteral("help_%1.jpg").arg(i));
    return names;
}

void HelpController::viewDidLoad()
{
    PageBase::viewDidLoad();
    TopBar::build(this, [this] { buttonBackClick(); });
    lblTopTitle->setFrame(QRectF(60, 0, 200, 50));
    lblTopTitle->setText(QStringLiteral("帮助"));
    const QStringList pictures = pictureNames(Global::currentTarget(), Global::isIPhone5());
    const qreal height = 384 + Global::adaptiveScreenHeith();
    scrollView = new ScrollView(view(), QRectF((320 - kPageWidth) / 2, 56, kPageWidth, height));
    scrollView->setBounces(false);
    for (int i = 0; i < pictures.size(); ++i) {
        auto* picture = new ImageView(scrollView->contentView(), QRectF(i * kPageWidth, 0, kPageWidth, height));
        picture->setImageNamed(pictures.at(i));
    }
    scrollView->setContentSize(QSizeF(pictures.size() * kPageWidth, height));
    connect(scrollView, &ScrollView::didScroll, this, &HelpController::scrollViewDidScroll);
    // A drag that ends at 300 gives 300 / 256 = 1.17, so page 1 and offset 256; one that ends at
    // 400 gives 1.56, so page 2 and offset 512.
    connect(scrollView, &ScrollView::didEndDragging, this, [this] {
        // One picture per page.
        const qreal page = std::round(scrollView->contentOffset().x() / kPageWidth);
        scrollView->setContentOffset(QPointF(page * kPageWidth, 0), true);
    });
    // scrollViewDidScroll uses the page control without a null check, so nothing may scroll the
    // strip before this line.
    pageControl = new UIPicPageControl(view(), QRectF(0, 56 + height + 2, 320, 16));
    pageControl->setNumberOfPages(int(pictures.size()));
    pageControl->setImagePageStateNormal(QStringLiteral("icon_page.png"));
    pageControl->setImagePageStateHighlighted(QStringLiteral("icon_page_cl.png"));
    pageControl->setUserInteractionEnabled(false);
    pageControl->updateDots();
}

void HelpController::viewDidAppear(bool animated)
{
    PageBase::viewDidAppear(animated);
    Global::trackPageview(QStringLiteral("系统设置/帮助"));
}

void HelpController::scrollViewDidScroll()
{
    const qreal width = scrollView->frame().width();
    const qreal x = scrollView->contentOffset().x();
    // The dot changes at half a page: with a width of 256, x = 127 gives floor(-0.004) + 1 = 0,
    // and x = 128 gives floor(0) + 1 = 1.
    pageControl->setCurrentPage(int(std::floor((x - width / 2) / width)) + 1);
    pageControl->updateDots();
}

void HelpController::buttonBackClick()
{
    popBack();
}
