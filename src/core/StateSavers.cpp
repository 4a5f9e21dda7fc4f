/*
 * Keeps one save function per Store, indexed by enum value, so the array size must cover every
 * enumerator.
 */
#include "core/StateSavers.h"

#include <array>

namespace {
std::array<std::function<void()>, 4> savers;
} // namespace

void StateSavers::setSaver(Store store, std::function<void()> save)
{
    savers[size_t(store)] = std::move(save);
}

void StateSavers::save(Store store)
{
    if (const auto& saver = savers[size_t(store)])
        saver();
}
