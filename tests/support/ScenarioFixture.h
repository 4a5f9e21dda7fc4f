#pragma once

#include "core/TrackInfo.h"
#include "tests/support/AppScenario.h"

#include <gtest/gtest.h>

class ContactHomeController;
class PageBaseAlert;
class RingListController;

namespace test {

// A test of the whole program (see AppScenario), with the steps through the
// catalogue that many flows start with, taken as a person would.
class ScenarioFixture : public ::testing::Test
{
protected:
    // The home page's segments, left to right.
    enum Segment { RingBack = 0, CallTone = 1, SmsTone = 2 };

    void TearDown() override;

    // A tap on one of the home page's segments.
    void selectSegment(Segment segment);
    // From the home page: the segment, the library's categories tab, the
    // first category; its ring list, loaded.
    RingListController* openRingList(Segment segment);
    // The first row of the list that is a tone (not a sub-column); -1 when none.
    static int firstToneRow(PageBaseAlert* list);
    // Opens the row's menu and presses one of its buttons; the row's track.
    TrackInfoPtr pressMenu(PageBaseAlert* list, int row, const QString& title);
    // The page's tone downloads over the network (real time, the program
    // clock standing still so that no request times out); the waiting
    // action runs a moment after it finished, on the program clock.
    bool actedAfterDownload(PageBaseAlert* list, const TrackInfoPtr& track);
    // The contact picker on top, its contacts loaded; none when it did not open.
    ContactHomeController* contactPicker();

    AppScenario app;
};

} // namespace test
