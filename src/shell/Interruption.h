#pragma once

#include <QList>
#include <functional>

class QObject;
class VJDialog;

// Something from outside cuts into whatever the person was doing (a link
// opening the studio): everything open on screen ends in one place, so no
// page needs a rule of its own. Questions, sheets, the photo picker and the
// presented pages close unanswered and tell their owners that they were
// ended, who let go of what they held for the answer; the loading notice and
// the lock lift, and those asked for before never come. Other screens (the
// start's full-screen advertisement) end as their own close ends them. A
// dialog that outlasts interruptions (a forced update's prompt) bars them all.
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

    // A screen open until `screen` is destroyed, which the next interruption
    // ends by its own close (`close`, called once at most).
    static void endsWithInterruptions(QObject* screen, std::function<void()> close);
};
