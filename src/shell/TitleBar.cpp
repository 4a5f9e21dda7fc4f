/*
 * Builds the bar inside the page's view and stores its parts in the page's fields, with viewTop
 * first because it is the parent of the rest.
 */
#include "shell/TitleBar.h"

#include "platform/ui/Button.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "shell/PageBase.h"

using namespace plat;

void TitleBar::build(PageBase* page, const QString& title, qreal titleWidth, const Action& back)
{
    page->viewTop = new View(page->view(), QRectF(0, 0, 320, 50));
    auto* bg = new ImageView(page->viewTop, QRectF(0, 0, 320, 50));
    bg->setImageNamed(QStringLiteral("top_bg.png"));
    // The left edge stays at 60, so the width sets the centre: 200 puts it at 160, the middle of
    // the bar, 160 at 140.
    page->lblTopTitle = new Label(page->viewTop, QRectF(60, 14, titleWidth, 22));
    page->lblTopTitle->setFont(Fonts::bold(17));
    page->lblTopTitle->setTextColor(Qt::white);
    page->lblTopTitle->setAlignment(Qt::AlignCenter);
    page->lblTopTitle->setText(title);
    page->btnBack = new Button(page->viewTop, QRectF(6, 9, 50, 32));
    page->btnBack->setBackgroundImage(QStringLiteral("btn_back.png"));
    page->btnBack->addTarget(back);
}
