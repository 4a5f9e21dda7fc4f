/*
 * Builds a page's title bar in two layouts that share their background and back button. Both entry
 * points call buildBar first, since it creates the viewTop that the labels and the button are
 * placed in, then add their labels and end with addBack.
 */
#include "shell/TopBar.h"

#include "platform/ui/Button.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "shell/PageBase.h"

using namespace plat;

void TopBar::build(PageBase* page, std::function<void()> back)
{
    buildBar(page);
    // Two lines fit in the 50 points: the title takes 6 to 28, the description 29 to 45.
    page->lblTopTitle = new Label(page->viewTop, QRectF(60, 6, 200, 22));
    page->lblTopTitle->setFont(Fonts::bold(17));
    page->lblTopTitle->setTextColor(Qt::white);
    page->lblTopTitle->setAlignment(Qt::AlignCenter);
    page->lblTopDesc = new Label(page->viewTop, QRectF(60, 29, 200, 16));
    page->lblTopDesc->setFont(Fonts::system(12));
    page->lblTopDesc->setTextColor(QColor(220, 235, 250));
    page->lblTopDesc->setAlignment(Qt::AlignCenter);
    addBack(page, std::move(back));
}

void TopBar::buildTitled(PageBase* page, const QString& title, std::function<void()> back)
{
    buildBar(page);
    // With no second line, the 22-point title starts at 14, which leaves 14 points above and below
    // it.
    page->lblTopTitle = new Label(page->viewTop, QRectF(60, 14, 200, 22));
    page->lblTopTitle->setFont(Fonts::bold(17));
    page->lblTopTitle->setTextColor(Qt::white);
    page->lblTopTitle->setAlignment(Qt::AlignCenter);
    page->lblTopTitle->setText(title);
    addBack(page, std::move(back));
}

void TopBar::buildBar(PageBase* page)
{
    page->viewTop = new View(page->view(), QRectF(0, 0, 320, 50));
    auto* bg = new ImageView(page->viewTop, QRectF(0, 0, 320, 50));
    bg->setImageNamed(QStringLiteral("top_bg.png"));
}

void TopBar::addBack(PageBase* page, std::function<void()> back)
{
    // An empty function means a bar without a back button; btnBack then keeps the value it had.
    if (!back)
        return;
    page->btnBack = new Button(page->viewTop, QRectF(6, 9, 50, 32));
    page->btnBack->setBackgroundImage(QStringLiteral("btn_back.png"));
    page->btnBack->addTarget(Action(page, std::move(back)));
}
