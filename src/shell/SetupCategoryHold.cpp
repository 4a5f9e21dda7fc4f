/*
 * Lets several pages override the global setup category in turn and undoes that in whatever order
 * they let go. Holds in use sit in one static list, oldest first: set joins it, and leave takes a
 * hold out and hands its found values to the next later one. Only giveBack writes the globals
 * back.
 */
#include "shell/SetupCategoryHold.h"

#include "core/Global.h"

#include <QList>

namespace {

// The holds still held, the first set first.
QList<SetupCategoryHold*>& holds()
{
    static QList<SetupCategoryHold*> held;
    return held;
}

} // namespace

SetupCategoryHold::~SetupCategoryHold()
{
    // Takes the pointer out of the static list; the globals stay as they are.
    leave();
}

void SetupCategoryHold::set(int category, std::optional<bool> editing)
{
    if (!_found) {
        _found = Global::getCurrentSetupCategory();
        holds().append(this);
    }
    _own = category;
    Global::setSetupCategory(category);
    if (editing) {
        if (!_foundEditing)
            _foundEditing = Global::isEditRingtoneState();
        Global::setEditRingtoneState(*editing);
    }
}

bool SetupCategoryHold::leave()
{
    if (!_found)
        return false;
    QList<SetupCategoryHold*>& held = holds();
    const qsizetype at = held.indexOf(this);
    held.removeAt(at);
    // After the removal, index at is the next later hold: of three, taking out index 2 leaves size
    // 2, so it was last.
    const bool last = at >= held.size();
    if (!last) {
        // Set before the later hold: what this one found is older, and goes
        // back when that one goes.
        SetupCategoryHold* later = held.at(at);
        later->_found = _found;
        if (_foundEditing)
            later->_foundEditing = _foundEditing;
    }
    _found.reset();
    _foundEditing.reset();
    return last;
}

void SetupCategoryHold::giveBack()
{
    // Copied first, as leave resets both fields.
    const std::optional<int> found = _found;
    const std::optional<bool> foundEditing = _foundEditing;
    if (!leave() || Global::getCurrentSetupCategory() != _own)
        return;
    Global::setSetupCategory(*found);
    if (foundEditing)
        Global::setEditRingtoneState(*foundEditing);
}
