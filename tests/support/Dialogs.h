#pragma once

#include "platform/ui/Label.h"
#include "shell/NormAlertView.h"
#include "shell/VJDialog.h"

namespace test {

// The alert on top of the dialogs, or none.
inline NormAlertView* topAlert()
{
    const QList<VJDialog*> dialogs = VJDialog::dialogStack();
    return dialogs.isEmpty() ? nullptr : qobject_cast<NormAlertView*>(dialogs.last());
}

// Whether the dialog on top shows the text in one of its labels.
inline bool alertSays(const QString& text)
{
    const QList<VJDialog*> dialogs = VJDialog::dialogStack();
    if (dialogs.isEmpty())
        return false;
    for (plat::Label* label : dialogs.last()->findChildren<plat::Label*>())
        if (label->text() == text)
            return true;
    return false;
}

} // namespace test
