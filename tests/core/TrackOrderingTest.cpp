/*
 * Checks how a tone record classifies itself from its state, caller text and ring type, and how
 * those classes order a list. Records are built by tone() or by setting fields directly and are
 * then read through their own methods, so no manager or server takes part. The caller set is
 * parsed on first use and kept until initRingJson runs again, so the moment at which a test sets
 * the caller decides what the record reports.
 */
#include "core/TrackInfo.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace {

// The caller is set after initRingJson and before any question is asked, so the first look-up
// parses it. A null caller leaves the field alone, which keeps an absent caller apart from an
// empty one.
TrackInfoPtr tone(int diystate, const char* caller, qint64 trkID, int ringType = 3)
{
    auto track = std::make_shared<TrackInfo>();
    track->initRingJson({{QStringLiteral("objid"), trkID}, {QStringLiteral("diystate"), diystate},
                         {QStringLiteral("ringType"), ringType}});
    if (caller)
        track->caller = QString::fromUtf8(caller);
    return track;
}

} // namespace

TEST(TrackOrdering, DefaultAndContactTestsAndOrderValues)
{
    // State 2 is split by caller: "0" alone gives 0, "0" with a number 1, a number alone 2,
    // neither 3. Other states ignore the caller for the order, and a state outside the known set,
    // such as 7, gets 999 and so sorts last.
    struct Case {
        int diystate;
        const char* caller;
        int ringType;
        bool isDefault;
        bool isContact;
        int order;
    } cases[] = {
        {2, "0", 3, true, false, 0},
        {2, "0,13800000000", 3, true, true, 1},
        {2, "13800000000", 3, false, true, 2},
        {2, nullptr, 3, false, false, 3},
        {2, "", 3, false, false, 3},
        {2, "13800000000", 1, false, false, 3},     // only ring-back tones qualify
        {4, "0", 3, true, false, 4},
        {0, "0", 3, true, false, 5},
        {1, nullptr, 3, false, false, 6},
        {3, nullptr, 3, false, false, 6},
        {31, nullptr, 3, false, false, 6},
        {7, "0", 3, true, false, 999},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.diystate << " " << (c.caller ? c.caller : "(none)") << " " << c.ringType);
        const TrackInfoPtr track = tone(c.diystate, c.caller, 1, c.ringType);
        EXPECT_EQ(track->isDefaultColorRing(), c.isDefault);
        EXPECT_EQ(track->isContactColorRing(), c.isContact);
        EXPECT_EQ(track->orderValueByDIYState(), c.order);
    }
}

TEST(TrackOrdering, SortsByStateThenNewestIdentifier)
{
    // By identifier the order values are 3:0, 6:1, 5:2, 20 and 10:3, 2:4, 9:5, 4:6 and 1:999. The
    // two tones that share value 3 are ordered by identifier, larger first.
    QList<TrackInfoPtr> list{tone(2, "13800000000", 5), tone(2, "0", 3), tone(0, nullptr, 9), tone(7, nullptr, 1),
                             tone(2, nullptr, 10), tone(2, nullptr, 20), tone(4, nullptr, 2),
                             tone(31, nullptr, 4), tone(2, "0,139", 6)};
    std::stable_sort(list.begin(), list.end(),
                     [](const TrackInfoPtr& a, const TrackInfoPtr& b) { return a->compareByDIYState(*b) < 0; });
    QList<qint64> ids;
    for (const TrackInfoPtr& track : list)
        ids.append(track->trkID);
    EXPECT_EQ(ids, (QList<qint64>{3, 6, 5, 20, 10, 2, 9, 4, 1}));

    // A positive result puts the left tone after the right one, so the smaller identifier 10
    // follows 20.
    EXPECT_EQ(tone(2, nullptr, 10)->compareByDIYState(*tone(2, nullptr, 20)), 1);
    EXPECT_EQ(tone(2, nullptr, 20)->compareByDIYState(*tone(2, nullptr, 10)), -1);
    EXPECT_EQ(tone(2, nullptr, 10)->compareByDIYState(*tone(2, nullptr, 10)), 0);
    EXPECT_EQ(tone(2, nullptr, -1)->compareByDIYState(*tone(2, nullptr, 1)), 1); // signed comparison
}

TEST(TrackOrdering, CallerSetIsCachedUntilTheRecordIsReadAgain)
{
    TrackInfoPtr track = tone(2, "0", 1);
    EXPECT_TRUE(track->isDefaultColorRing());
    track->caller = QStringLiteral("13800000000");
    EXPECT_TRUE(track->isDefaultColorRing());   // still the cached "0"
    EXPECT_FALSE(track->isContactColorRing());

    track->initRingJson({{QStringLiteral("caller"), QStringLiteral("13800000000")}});
    EXPECT_FALSE(track->isDefaultColorRing());
    EXPECT_TRUE(track->isContactColorRing());

    // The text splits into "138", "", "139" and "". The two empty parts share one key, which
    // leaves three entries.
    TrackInfoPtr gaps = tone(2, "138,,139,", 1);
    const QVariantMap callers = gaps->callerDictionary();
    EXPECT_EQ(callers.size(), 3);
    EXPECT_TRUE(callers.contains(QString("")));
    EXPECT_EQ(callers.value("138").toString(), QStringLiteral("138"));

    // An absent caller builds nothing, so a later caller is still seen.
    TrackInfoPtr late = tone(2, nullptr, 1);
    EXPECT_TRUE(late->callerDictionary().isEmpty());
    late->caller = QStringLiteral("0");
    EXPECT_TRUE(late->isDefaultColorRing());
}

TEST(TrackOrdering, ListenTestForPersonalTones)
{
    // A personal tone needs a source identifier other than "0", and null and empty count as none.
    // A tone that is not personal can be listened to without one.
    struct Case {
        bool personal;
        QString sourceid;
        bool canListen;
    } cases[] = {
        {false, QString(), true},
        {true, QStringLiteral("0"), false},
        {true, QStringLiteral("88"), true},
        {true, QStringLiteral(""), false},
        {true, QString(), false},
    };
    for (const Case& c : cases) {
        TrackInfo track;
        track.isPersonalCRBT = c.personal;
        track.sourceid = c.sourceid;
        EXPECT_EQ(track.canCRBTListen(), c.canListen) << c.personal << " " << c.sourceid.toStdString();
    }
}

TEST(TrackOrdering, CountersStep)
{
    // Text that is not a number, null included, counts as 0 and steps to 1. The sign is kept, so
    // -3 becomes -2.
    struct Case {
        QString before;
        QString after;
    } cases[] = {
        {QStringLiteral("41"), QStringLiteral("42")},
        {QString(), QStringLiteral("1")},
        {QStringLiteral("abc"), QStringLiteral("1")},
        {QStringLiteral("-3"), QStringLiteral("-2")},
    };
    for (const Case& c : cases) {
        TrackInfo track;
        track.ringdownnum = c.before;
        track.ringtestnum = c.before;
        track.increaseDownNum();
        track.increaseRingTestNum();
        EXPECT_EQ(track.ringdownnum, c.after);
        EXPECT_EQ(track.ringtestnum, c.after);
    }
}
