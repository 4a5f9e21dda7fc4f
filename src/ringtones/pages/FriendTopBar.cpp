/*
 * Builds a page's title bar inside the page's own view and leaves the widgets in the page's public
 * fields, where the page can set the texts afterwards.
 */
#include "ringtones/pages/FriendTopBar.h"

#include "shell/PageBase.h"

#include "platform/ui/Button.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

using namespace plat;

void FriendTopBar::build(PageBase* page, std::function<void()> back)
{
    // The parts below are children of viewTop, so their positions count from the bar: the title
    // covers y 6 to 28, the description 29 to 45.
    page->viewTop = new View(page->view(), QRectF(0, 0, 320, 50));
    auto* bg = new ImageView(page->viewTop, QRectF(0, 0, 320, 50));
    bg->setImageNamed(QStringLiteral("top_bg.png"));
    page->lblTopTitle = new Label(page->viewTop, QRectF(60, 6, 200, 22));
    page->lblTopTitle->setFont(Fonts::bold(17));
    page->lblTopTitle->setTextColor(Qt::white);
    page->lblTopTitle->setAlignment(Qt::AlignCenter);
    page->lblTopDesc = new Label(page->viewTop, QRectF(60, 29, 200, 16));
    page->lblTopDesc->setFont(Fonts::system(12));
    page->lblTopDesc->setTextColor(QColor(220, 235, 250));
    page->lblTopDesc->setAlignment(Qt::AlignCenter);
    // Without a back handler btnBack is left untouched, so code that uses it must know that one
    // was given.
    if (!back)
        return;
    page->btnBack = new Button(page->viewTop, QRectF(6, 9, 50, 32));
    page->btnBack->setBackgroundImage(QStringLiteral("btn_back.png"));
    page->btnBack->addTarget(Action(page, std::move(back)));
}
