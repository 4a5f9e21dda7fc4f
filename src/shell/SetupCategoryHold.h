#pragma once

#include <optional>

// A page's own setup category: the page sets it while the page stack holds
// the page, and the one it found goes back once the stack lets the page go,
// however it went (its Back, a page popping past it, a link ending its flow).
// The page calls giveBack from didMoveToParentViewController(nullptr).
class SetupCategoryHold
{
public:
    // Sets the program's setup category, keeping the one found at the first call.
    void set(int category);
    // The category found goes back, once, while the page's own is still set:
    // what a later page or a link set meanwhile stays.
    void giveBack();
    bool held() const { return _found.has_value(); }

private:
    std::optional<int> _found;
    int _own = 0;
};
