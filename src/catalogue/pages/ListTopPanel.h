#pragma once

#include <QRectF>
#include <QString>

namespace plat {
class Button;
class View;
} // namespace plat

// The top panel of a list page that collapses to its tab strip (the library
// home, an activity's works): its tabs, and its lock while the list is off.
class ListTopPanel
{
public:
    ListTopPanel() = delete;

    // A tab of the strip: the title in every state, the background picture
    // image + ".png" when normal and image + "_cr.png" when pressed, selected
    // or off, grey text turning black. The page adds its own target.
    static plat::Button* makeTab(plat::View* strip, const QRectF& frame, int tag, const QString& title,
                                 const QString& image);
    // How far a panel of that height, laid over the top inset of a list now
    // scrolled to offsetY, has moved up with the list: with it until only the
    // tab strip is left.
    static qreal collapse(qreal offsetY, qreal height, qreal tabHeight);
    // How much of the list's top the panel (beside it in one parent) covers now.
    static qreal cover(const plat::View* panel, const plat::View* list);
    // Locks the panel and dims it with a mask (made once, beside the panel in
    // its parent, kept in mask), or unlocks it and hides the mask.
    static void setLocked(plat::View* panel, plat::View*& mask, bool locked);
};
