#pragma once

#include <optional>

// A page's own setup category (and, when the page sets it, the template edit
// state): the page sets it while the page stack holds the page, and what it
// found goes back once the stack lets the page go, however it went (its
// Back, a page popping past it, a link ending its flow). Holds nest: one
// let go while a later one is still held leaves what it found to that one,
// which gives it back in its turn, in whatever order the pages go.
// The page calls giveBack from didMoveToParentViewController(nullptr).
class SetupCategoryHold
{
public:
    SetupCategoryHold() = default;
    SetupCategoryHold(const SetupCategoryHold&) = delete;
    SetupCategoryHold& operator=(const SetupCategoryHold&) = delete;
    ~SetupCategoryHold();

    // Sets the program's setup category (and the edit state, when given),
    // keeping what was found at the first call.
    void set(int category, std::optional<bool> editing = std::nullopt);
    // What was found goes back, once, while the page's own category is still
    // set: what a later page or a link set meanwhile stays.
    void giveBack();
    bool held() const { return _found.has_value(); }

private:
    // Leaves the holds; true when no later hold was still held.
    bool leave();

    std::optional<int> _found;
    std::optional<bool> _foundEditing;
    int _own = 0;
};
