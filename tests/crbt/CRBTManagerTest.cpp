/*
 * Drives the tone manager with lists built in memory and checks what it derives from them.
 * setColorRingList is the entry point: it sorts the tones, splits them into default, contact, DIY
 * and library lists and indexes them by caller, and the look-ups and capacity tests then read
 * those results. Capacity also depends on the carrier limits of the signed-in user, so userWith
 * comes before the question. The last two tests cover the caller texts built from contacts and the
 * wording of the alerts.
 */
#include "tests/crbt/CrbtFixture.h"

// The manager's lists, look-ups and capacity tests, without a server.
class CRBTManagerTest : public CrbtFixture
{
protected:
    // One shared instance serves all the tests, so a test stores the list it needs before it reads
    // anything derived from it.
    CRBTManager* manager = CRBTManager::instance();
};

TEST_F(CRBTManagerTest, StoringAListSortsAndSplitsItAndIndexesTheCallers)
{
    // id, diystate, callers, isdiy, sourcetype
    const QList<TrackInfoPtr> list{
        tone(1, 1, QStringLiteral("0")),                                  // pending default
        tone(2, 2, QStringLiteral("139001")),                             // active contact
        tone(3, 2, QStringLiteral("0")),                                  // active default
        tone(4, 4, QString(), 1, 1),                                      // refused DIY
        tone(5, 2, QStringLiteral("0,139002"), 0, 2, QStringLiteral("1008")), // default and contact, library copy
        tone(6, 2, QString()),                                            // active, neither
        tone(7, 0, QString()),                                            // off-line
        tone(8, 2, QStringLiteral("0")),                                  // active default, larger id first
        tone(9, 77, QString()),                                           // undefined state
        tone(10, 31, QStringLiteral("139001")),                           // pending contact
    };
    manager->setColorRingList(list);

    EXPECT_FALSE(manager->isColorRingListDirty());
    EXPECT_TRUE(manager->colorRingListLastUpdate().isValid());
    // Order values are 8 and 3:0, 5:1, 2:2, 6:3, 4:4, 7:5, 10 and 1:6, 9:999, with the larger
    // identifier first inside a value. The split lists below keep this order, so tone 5, which is
    // both default and contact, appears in two of them.
    EXPECT_EQ(ids(manager->colorRingList()), (QList<qint64>{8, 3, 5, 2, 6, 4, 7, 10, 1, 9}));
    EXPECT_EQ(ids(manager->defaultColorRingList()), (QList<qint64>{8, 3, 5, 1}));
    EXPECT_EQ(ids(manager->contactColorRingList()), (QList<qint64>{5, 2, 10}));
    EXPECT_EQ(ids(manager->diyColorRingList()), (QList<qint64>{4}));
    EXPECT_EQ(ids(manager->spColorRingList()), (QList<qint64>{5}));
    // The index keeps the order of the given list.
    EXPECT_EQ(ids(manager->colorRingsOfPhone(QStringLiteral("139001"))), (QList<qint64>{2, 10}));
    EXPECT_EQ(ids(manager->colorRingsOfPhone(QStringLiteral("139002"))), (QList<qint64>{5}));
    // "0" stands for every caller, not for a phone, so it gets no entry in the index.
    EXPECT_TRUE(manager->colorRingsOfPhone(QStringLiteral("0")).isEmpty());
    // Storing marks the caller's own records as personal, since the manager and this list share
    // the same objects.
    for (const TrackInfoPtr& t : list)
        EXPECT_TRUE(t->isPersonalCRBT);

    // An empty list has to clear the derived lists and the index too, or removed tones would still
    // be found.
    manager->setColorRingList({});
    EXPECT_TRUE(manager->colorRingList().isEmpty());
    EXPECT_TRUE(manager->defaultColorRingList().isEmpty());
    EXPECT_TRUE(manager->colorRingsOfPhone(QStringLiteral("139001")).isEmpty());
}

// Pending means state 1 or 3 in these rows. For states 2,2,3,3 the identifiers are 4,3,2,1 and the
// first pending tone in list order is 2. With 2,2 none is pending, so the first tone of the list,
// again 2, is taken.
TEST_F(CRBTManagerTest, DefaultToneIsTheEarliestPendingElseTheFirst)
{
    struct Case
    {
        QList<int> states;
        qint64 expected; // 0: none
    };
    // Ids descend so the sort keeps the given order within a state.
    const Case cases[] = {
        {{2, 2, 3, 3}, 2},
        {{1, 1}, 2},
        {{2, 3}, 1},
        {{}, 0},
        {{2, 2}, 2},
    };
    for (const Case& c : cases) {
        QList<TrackInfoPtr> list;
        for (int i = 0; i < c.states.size(); ++i)
            list << tone(c.states.size() - i, c.states.at(i), QStringLiteral("0"));
        manager->setColorRingList(list);
        const TrackInfoPtr found = manager->defaultColorRing();
        // Identifiers start at 1 here, so 0 can mean that no tone was found.
        EXPECT_EQ(found ? found->trkID : 0, c.expected) << c.states.size();
    }
}

TEST_F(CRBTManagerTest, LookUps)
{
    // Too large for 32 bits: 5000000001 - 4294967296 = 705032705. Tone 15 carries that cut value
    // as its source identifier, so a look-up that mixed up the two kinds of identifier would find
    // something.
    const qint64 beyond32 = 5000000001LL;
    manager->setColorRingList({
        tone(11, 2, QStringLiteral("139001,139002")),
        tone(12, 2, QStringLiteral("139002")),
        tone(13, 2, QStringLiteral("0"), 0, 1, QStringLiteral("2001")),  // personal: never a library copy
        tone(14, 2, QStringLiteral("0"), 0, 2, QStringLiteral("2002")),
        tone(beyond32, 2, QString(), 1, 1),
        tone(15, 2, QString(), 0, 2, QStringLiteral("705032705")),  // 5000000001 cut to 32 bits
    });

    // The last match in list order.
    EXPECT_EQ(ids(manager->colorRingList()), (QList<qint64>{14, 13, 12, 11, beyond32, 15}));
    // 139002 is a caller of both 12 and 11. 11 comes later in the sorted list, although it was
    // given first, and so it is the answer.
    const TrackInfoPtr caller = manager->colorRingOfTelNums({QStringLiteral("139002")});
    ASSERT_TRUE(caller);
    EXPECT_EQ(caller->trkID, 11);
    EXPECT_FALSE(manager->colorRingOfTelNums({QStringLiteral("100")}));

    // Tone 13 has the source identifier 2001 but source type 1, so it does not count as a copy
    // from the library. Tone 14 has type 2 and does.
    EXPECT_FALSE(manager->sourceTrackWithSourceID(2001));
    ASSERT_TRUE(manager->sourceTrackWithSourceID(2002));
    EXPECT_EQ(manager->sourceTrackWithSourceID(2002)->trkID, 14);

    EXPECT_EQ(manager->colorRingWithTrkID(12)->trkID, 12);
    // A 32-bit question never finds a tone beyond 32 bits.
    EXPECT_FALSE(manager->colorRingWithTrkID(qint32(beyond32)));
    EXPECT_FALSE(manager->colorRingWithTrkID(-1));

    // Removing a tone takes it from every list and the index; an unknown tone changes nothing.
    const TrackInfoPtr first = manager->colorRingOfTelNums({QStringLiteral("139001")});
    // The tone found for 139001 is 11, which also served 139002. Both index entries must lose it,
    // which leaves 12 under 139002 and five tones in the list.
    manager->removeColorRing(first);
    EXPECT_FALSE(manager->colorRingOfTelNums({QStringLiteral("139001")}));
    EXPECT_TRUE(manager->colorRingsOfPhone(QStringLiteral("139001")).isEmpty());
    EXPECT_EQ(ids(manager->colorRingsOfPhone(QStringLiteral("139002"))), (QList<qint64>{12}));
    const QDateTime before = manager->colorRingListLastUpdate();
    manager->removeColorRing(tone(99, 2, QString()));
    EXPECT_EQ(manager->colorRingList().size(), 5);
    // Removing an unknown tone may or may not renew the time, but must not set it back.
    EXPECT_GE(manager->colorRingListLastUpdate(), before);
}

TEST_F(CRBTManagerTest, PendingTonesBlockTheirCallers)
{
    // The stored numbers contain a hyphen and a space while the callers are plain digits, so they
    // match only once cleaned. 139001 is pending and 139003 active.
    const ABContactPtr zhang = contacts.add(QStringLiteral("张三"), {QStringLiteral("139-001"), QStringLiteral("139 003")});
    const ABContactPtr li = contacts.add(QStringLiteral("李四"), {QStringLiteral("139004")});
    const ABContactPtr nobody = contacts.add(QStringLiteral("无号"), {});
    manager->setColorRingList({tone(1, 3, QStringLiteral("139001")), tone(2, 2, QStringLiteral("139003")),
                               tone(3, 2, QStringLiteral("0"))});
    EXPECT_FALSE(manager->canContactSetCRBT(zhang)); // one pending tone is enough
    EXPECT_TRUE(manager->canContactSetCRBT(li));
    EXPECT_TRUE(manager->canContactSetCRBT(nobody));
    // No contact means the default tone. It is active in this list, so a new one may be set; below
    // it is pending, and the same question is refused.
    EXPECT_TRUE(manager->canContactSetCRBT(nullptr));
    manager->setColorRingList({tone(3, 1, QStringLiteral("0"))});
    EXPECT_FALSE(manager->canContactSetCRBT(nullptr));
}

TEST_F(CRBTManagerTest, CapacityTestsFollowTheCarrierLimits)
{
    const ABContactPtr two = contacts.add(QStringLiteral("甲"), {QStringLiteral("1"), QStringLiteral("2")});
    const ABContactPtr one = contacts.add(QStringLiteral("乙"), {QStringLiteral("3")});
    // Three tones in all, one of them a contact tone and two DIY. The contacts two and one have
    // three numbers between them.
    const QList<TrackInfoPtr> three{tone(1, 2, QStringLiteral("1")), tone(2, 2, QString(), 1), tone(3, 2, QString(), 1)};

    // The four numbers given to spinfo limit, in order, all tones, contact tones, numbers for one
    // setting and DIY tones. A tone limit is full once reached: 3 tones against 3. The number
    // limit has to be passed: three numbers fit a limit of 3 but not one of 2. A negative total
    // counts as 50, and a negative contact or DIY limit takes the total's value.
    struct Case
    {
        const char* what;
        std::shared_ptr<UserSPInfo> sp;
        bool personalFull, contactFull, diyFull, threeNumbersTooMany;
    };
    const Case cases[] = {
        {"room everywhere", spinfo(1, "0755", 10, 5, 3, 5), false, false, false, false},
        {"exact limits", spinfo(1, "0755", 3, 1, 2, 2), true, true, true, true},
        {"negative: 50, then crbtmax; no caller limit", spinfo(1, "0755", -1, -1, -1, -1), false, false, false, false},
        {"negative limits follow crbtmax", spinfo(1, "0755", 3, -1, 5, -1), true, false, false, false},
        {"caller limit left out (read as 0)", spinfo(1, "0755", 10, 5, 0, 5), false, false, false, false},
        {"no carrier information: all full", nullptr, true, true, true, true},
    };
    for (const Case& c : cases) {
        userWith(c.sp);
        manager->setColorRingList(three);
        EXPECT_EQ(manager->isPersonalColorRingFull(), c.personalFull) << c.what;
        EXPECT_EQ(manager->isContactColorRingFull(), c.contactFull) << c.what;
        EXPECT_EQ(manager->isDIYColorRingFull(), c.diyFull) << c.what;
        EXPECT_EQ(manager->isContactUserFull({two, one}), c.threeNumbersTooMany) << c.what;
    }
}

// Only a tone whose callers are all among the chosen contacts may be replaced unasked. The sorted
// list is whole, partly, other: whole matches through 222 and 333, its "0" being left out of the
// test. With whole excepted, partly fails on 999 and other is found. A contact without numbers
// matches nothing.
TEST_F(CRBTManagerTest, SupersededContactToneHasAllItsCallersChosen)
{
    const ABContactPtr a = contacts.add(QStringLiteral("甲"), {QStringLiteral("111"), QStringLiteral("222")});
    const ABContactPtr b = contacts.add(QStringLiteral("乙"), {QStringLiteral("333")});
    const TrackInfoPtr partly = tone(3, 2, QStringLiteral("111,999"));
    const TrackInfoPtr whole = tone(2, 2, QStringLiteral("0,222,333"));
    const TrackInfoPtr other = tone(1, 2, QStringLiteral("111"));
    manager->setColorRingList({partly, whole, other});
    EXPECT_EQ(manager->subsetContactRingFromContacts_except({a, b}, nullptr), whole);
    EXPECT_EQ(manager->subsetContactRingFromContacts_except({a, b}, whole), other);
    EXPECT_FALSE(manager->subsetContactRingFromContacts_except({contacts.add(QStringLiteral("丙"), {})}, nullptr));
}

TEST_F(CRBTManagerTest, CallerListsKeepNamesAndNumbersAligned)
{
    // "|" separates contacts and "," the numbers of one contact, so both become spaces in a name,
    // or the two texts could not be split alike. The contact whose number has no digits drops out
    // of both, which keeps the names and numbers at matching positions.
    const ABContactPtr a = contacts.add(QStringLiteral("张|三,"), {QStringLiteral("1-23"), QStringLiteral("(45) 6")});
    const ABContactPtr none = contacts.add(QStringLiteral("空"), {QStringLiteral("abc")});
    const ABContactPtr b = contacts.add(QString(), {QStringLiteral("7 8")});
    const QVariantMap list = ContactData::getAllPhoneNumberWithContacts({a, none, b});
    EXPECT_EQ(list.value(QStringLiteral("caller")).toString(), QStringLiteral("123,456|78"));
    // A contact without a name goes by its first number.
    EXPECT_EQ(list.value(QStringLiteral("callername")).toString(), QStringLiteral("张 三 |7 8"));
    EXPECT_TRUE(ContactData::getAllPhoneNumberWithContacts({none}).isEmpty());
    // Takes the last number of a contact that has one: 456 for the first and 78 for the last.
    EXPECT_EQ(ContactData::getAllContactLastPhoneNumberWithContacts({a, none, b}),
              (QStringList{QStringLiteral("456"), QStringLiteral("78")}));
}

TEST_F(CRBTManagerTest, TheStandardAlerts)
{
    // The number limit is 7 here, and the message about too many contact numbers has to show it.
    userWith(spinfo(1, QStringLiteral("0755"), 10, 5, 7, 5));
    int answered = 0;
    // Passed to the last alert only. The loop answers whichever alert has an answer set, so the
    // count ends at 1.
    const CRBTManager::AlertAnswer answer = [&](const QString&, int) { ++answered; };
    struct Case
    {
        std::function<void()> show;
        QString message;
        int tag;
    };
    const QList<Case> cases{
        {[&] { manager->crbtMgrNotSupportAlert(); }, QStringLiteral("您所在的省份暂不支持该项业务，请联系当地运营商。"), 900104},
        {[&] { manager->crbtAlreadySettingDefaultRingAlert(); }, QStringLiteral("该条铃声已设置为默认彩铃！"), 0},
        {[&] { manager->crbtContactsIsFullAlert(); }, QStringLiteral("您所选的联系人号码数量已达上限7，请重新选择。"), 0},
        {[&] { manager->crbtCannotSettingVerifyingContactColorRingAlert(); },
         QStringLiteral("您上次设置的该联系人彩铃尚未生效，当前无法设置，请稍后再试！"), 0},
        {[&] { manager->crbtCannotSettingVerifyingDefaultColorRingAlert(); },
         QStringLiteral("您上次设置的默认彩铃尚未生效，当前无法设置，请稍后再试！"), 0},
        {[&] { manager->crbtColorRingFullAlertWithDelegate_tag(answer, 77); },
         QStringLiteral("彩铃库彩铃已满，继续设置将替换现有彩铃。"), 77},
    };
    for (const Case& c : cases) {
        // Cleared for each row, so the size test proves that one call shows exactly one alert and
        // index 0 is that alert.
        hooks.alerts.clear();
        c.show();
        ASSERT_EQ(hooks.alerts.size(), 1);
        EXPECT_EQ(hooks.alerts[0].title, QStringLiteral("提示"));
        EXPECT_EQ(hooks.alerts[0].message, c.message);
        EXPECT_EQ(hooks.alerts[0].buttons, QStringList{QStringLiteral("知道了")});
        EXPECT_EQ(hooks.alerts[0].tag, c.tag);
        if (hooks.alerts[0].answer)
            hooks.alerts[0].answer(QStringLiteral("知道了"), c.tag);
    }
    EXPECT_EQ(answered, 1);
}
