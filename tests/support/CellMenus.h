#pragma once

#include "catalogue/pages/PageBaseAlert.h"
#include "platform/ui/Button.h"
#include "shell/ZETCellMenu.h"

#include <QStringList>
#include <algorithm>

namespace test {

// The titles of the buttons the page's open row menu offers, left to right;
// none when no menu is open.
inline QStringList cellMenuTitles(PageBaseAlert* page)
{
    QStringList titles;
    if (!page->cellMenu() || !page->cellMenu()->pickedRow())
        return titles;
    QList<plat::Button*> buttons = page->cellMenu()->pickedRow()->findChildren<plat::Button*>();
    std::sort(buttons.begin(), buttons.end(), [](auto* a, auto* b) { return a->frame().x() < b->frame().x(); });
    for (plat::Button* b : buttons)
        titles << b->title();
    return titles;
}

} // namespace test
