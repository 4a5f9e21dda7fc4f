#include "shell/SetupCategoryHold.h"

#include "core/Global.h"

#include <utility>

void SetupCategoryHold::set(int category)
{
    if (!_found)
        _found = Global::getCurrentSetupCategory();
    _own = category;
    Global::setSetupCategory(category);
}

void SetupCategoryHold::giveBack()
{
    const std::optional<int> found = std::exchange(_found, std::nullopt);
    if (found && Global::getCurrentSetupCategory() == _own)
        Global::setSetupCategory(*found);
}
