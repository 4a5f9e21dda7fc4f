#pragma once

#include "platform/ui/Action.h"

#include <QString>

class PageBase;

// The 320 x 50 title bar of a page: background, the centred title and the
// back button; fills the page's viewTop, lblTopTitle and btnBack. The title
// is narrower on a page that keeps something of its own at the bar's right.
class TitleBar
{
public:
    TitleBar() = delete;
    static void build(PageBase* page, const QString& title, qreal titleWidth, const plat::Action& back);
};
