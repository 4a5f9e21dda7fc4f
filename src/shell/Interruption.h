#pragma once

#include <QList>

class VJDialog;

// Something from outside cuts into whatever the person was doing (a link
// opening the studio): everything open on screen ends in one place, so no
// page needs a rule of its own. Questions, sheets, the photo picker and the
// presented pages close unanswered and tell their owners that they were
// ended, who let go of what they held for the answer; the loading notice and
// the lock lift, and those asked for before never come. A dialog that
// outlasts interruptions (a forced update's prompt) bars them all.
//
//   if (!Interruption::endWhatIsOpen({studio->saveQuestion()}))   // it answers for the link
//       return;
class Interruption
{
public:
    Interruption() = delete;

    // The kept dialogs stay (a question that answers for the interruption,
    // a dialog over a task it waits for). False, and nothing ended, while a
    // dialog that outlasts interruptions is up.
    static bool endWhatIsOpen(const QList<VJDialog*>& kept = {});
};
