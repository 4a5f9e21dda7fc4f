#pragma once

#include <QList>

class VJDialog;

// Something from outside cuts into whatever the person was doing (a link
// opening the studio): everything open on screen ends in one place, so no
// page needs a rule of its own. Questions, sheets, the photo picker and the
// presented pages close as their cancel would, nothing done for them; the
// loading notice and the lock lift, and those asked for before never come.
//
//   Interruption::endWhatIsOpen({studio->saveQuestion()});   // it answers for the link
class Interruption
{
public:
    Interruption() = delete;

    // The kept dialogs stay (a question that answers for the interruption,
    // a dialog over a task it waits for).
    static void endWhatIsOpen(const QList<VJDialog*>& kept = {});
};
