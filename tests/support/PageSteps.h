/*
 * Finds what a person would touch on the contact pages and taps it. Contacts are searched for
 * through the picker's table, and action sheets among the application's widgets, so a test needs
 * no pointer to the sheet.
 */
#pragma once

#include "ringtones/pages/ContactHomeController.h"
#include "ringtones/pages/UCContactCell.h"

#include "contacts/ABContact.h"
#include "shell/NormAlertView.h"
#include "shell/VJDialog.h"
#include "shell/ZETActionSheet.h"
#include "tests/support/Dialogs.h"
#include "tests/support/UiTouch.h"

#include "platform/ui/Button.h"

#include <QApplication>
#include <gtest/gtest.h>

// What a person does on the contact pages, step by step.
namespace steps {

// Scrolls the contact's row to the top and taps it.
inline void tapContact(ContactHomeController* picker, const ABContactPtr& contact)
{
    // The search goes through the sections in order and stops at the first cell that carries the
    // contact.
    plat::TableView* table = picker->tableBody;
    for (int s = 0; s < table->numberOfSections(); ++s) {
        for (int r = 0; r < table->numberOfRowsInSection(s); ++r) {
            const plat::IndexPath path{s, r};
            table->scrollToRowAtIndexPath(path, plat::TableView::ScrollPosition::Top, false);
            auto* cell = qobject_cast<UCContactCell*>(table->cellForRowAtIndexPath(path));
            if (cell && cell->contact() == contact) {
                // The point is in the middle of the cell's width, 8 below its top edge.
                test::tapAt(cell, QPointF(cell->width() / 2.0, 8));
                return;
            }
        }
    }
    // This marks the test as failed but does not end it: the caller goes on without a tap.
    ADD_FAILURE() << "no row for " << contact->displayName().toStdString();
}

using test::topAlert;

// The entry of the action sheet on screen with that title, tapped.
inline bool tapSheetEntry(const QString& title)
{
    // allWidgets also lists hidden widgets, hence the check that the sheet is showing.
    for (QWidget* w : QApplication::allWidgets()) {
        auto* sheet = qobject_cast<ZETActionSheet*>(w);
        if (!sheet || !sheet->isShowing())
            continue;
        for (plat::Button* b : sheet->buttons()) {
            if (b->title() == title) {
                // The search ends with the tap, so widgets that the tap may delete are not visited
                // afterwards.
                b->sendTap();
                return true;
            }
        }
    }
    return false;
}

// The titles in the order of the sheet's buttons; empty when no sheet is showing.
inline QStringList sheetEntries()
{
    QStringList titles;
    for (QWidget* w : QApplication::allWidgets()) {
        auto* sheet = qobject_cast<ZETActionSheet*>(w);
        if (sheet && sheet->isShowing())
            for (plat::Button* b : sheet->buttons())
                titles.append(b->title());
    }
    return titles;
}

} // namespace steps
