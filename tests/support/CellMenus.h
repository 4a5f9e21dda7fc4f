#pragma once

#include "catalogue/pages/PageBaseAlert.h"
#include "catalogue/pages/UCTrackCell.h"
#include "platform/ui/Button.h"
#include "platform/ui/TableView.h"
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

// The tracks of the rows on screen that look selected: the player's ring or
// the arrow of an open menu.
inline QList<TrackInfoPtr> tracksLookingSelected(PageBaseAlert* page)
{
    QList<TrackInfoPtr> tracks;
    for (plat::TableViewCell* c : page->baseTableView->visibleCells())
        if (auto* cell = dynamic_cast<UCTrackCell*>(c); cell && (!cell->imgMenu->isHidden() || !cell->imageViewMask->isHidden()))
            tracks << page->trackAt(page->baseTableView->indexPathForCell(cell).row);
    return tracks;
}

} // namespace test
