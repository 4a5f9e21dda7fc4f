/*
 * Feeds decoded server replies straight into the message list's command callback and checks what
 * becomes of the list, the unread count, the message date and the file on disk. A reply is merged
 * by message identifier into the stored messages, sorted newest first, counted and saved, except
 * when its data is null. The list is one shared instance and the count and date are global, so
 * each check first puts them into a known state. Two further tests cover the display time made
 * from milliseconds, including its dependence on the process time zone.
 */
#include "account/MsgInfo.h"
#include "account/MsgList.h"

#include "core/Global.h"
#include "platform/PropertyList.h"
#include "tests/support/TempHome.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <gtest/gtest.h>

#include <ctime>

namespace {

// Builds a message with the keys that both the replies and the stored file use. Title follows from
// the identifier, so msg(5, 500) is titled "t5", which lets a test tell whose fields survived a
// merge.
QVariantMap msg(int id, qint64 time, bool read = false)
{
    return {{QStringLiteral("objid"), id},
            {QStringLiteral("title"), QStringLiteral("t%1").arg(id)},
            {QStringLiteral("time"), time},
            {QStringLiteral("type"), 1},
            {QStringLiteral("address"), QStringLiteral("1")},
            {QStringLiteral("hasRead"), read}};
}

// Wraps messages the way a successful reply arrives. Without a valid time the key is left out
// altogether, and such a reply must leave the message date as it was.
QVariant reply(const QVariantList& list, const QVariant& time = QVariant())
{
    QVariantMap data{{QStringLiteral("list"), list}};
    if (time.isValid())
        data.insert(QStringLiteral("time"), time);
    return QVariantMap{{QStringLiteral("code"), 1}, {QStringLiteral("data"), data}};
}

// Lists the identifiers in the order held, without sorting, so that a comparison checks the order
// as well as the content.
QList<int> ids()
{
    QList<int> out;
    for (const MsgInfoPtr& m : MsgList::instance()->getMsgList())
        out << m->mID;
    return out;
}

// The date starts at "100", a value that replies without a time must leave alone. answer() calls
// the callback directly with a null sender and the list's own command name, so no request is
// needed.
class MsgListTest : public ::testing::Test
{
protected:
    void SetUp() override { Global::setMessageDate(QStringLiteral("100")); }
    void answer(const QVariant& data) { MsgList::instance()->CMDCallback_data_cmd(nullptr, data, QStringLiteral("get_message")); }
    test::TempHome home;
};

} // namespace

TEST_F(MsgListTest, RepliesMergeByIdNewestFirstAndCountTheUnread)
{
    // stored is what the list holds beforehand, unread counts over the merged list and not just
    // the new messages, and nextDate stays "100" where the reply brings no usable time.
    struct Case
    {
        const char* name;
        QVariantList stored;
        QVariant reply;
        QList<int> order;
        int unread;
        QString nextDate;
    };
    // Same identifier as a stored message but with a newer time, another title and unread. None of
    // that may replace the stored fields, though the time beside the list is still taken over.
    const QVariantMap changed{{QStringLiteral("objid"), 5}, {QStringLiteral("title"), QStringLiteral("changed")},
                              {QStringLiteral("time"), 999}, {QStringLiteral("hasRead"), false}};
    // Time and type come as texts and are read as numbers. A list is no usable truth value for
    // hasRead, so the message counts as unread.
    const QVariantMap wrongFields{{QStringLiteral("objid"), 8}, {QStringLiteral("time"), QStringLiteral("800")},
                                  {QStringLiteral("hasRead"), QVariantList{1}}, {QStringLiteral("type"), QStringLiteral("3")}};
    // In the row with three stored messages, one unread one and two new ones give 3. An invalid
    // QVariant stands for the failed request; it adds nothing, yet the stored messages are sorted,
    // turning 1, 2 into 2, 1, and counted again.
    const Case cases[] = {
        {"new into empty", {}, reply({msg(5, 500), msg(7, 700)}, QStringLiteral("900")), {7, 5}, 2, "900"},
        {"between two stored", {msg(7, 700), msg(5, 500)}, reply({msg(6, 600)}), {7, 6, 5}, 3, "100"},
        {"stored wins over changed", {msg(5, 500, true)}, reply({changed}, 1234), {5}, 0, "1234"},
        {"one unread stored of three, two new", {msg(1, 100, true), msg(2, 200), msg(3, 300, true)},
         reply({msg(4, 400), msg(9, 900)}), {9, 4, 3, 2, 1}, 3, "100"},
        {"duplicate ids in one reply", {}, reply({msg(4, 400), msg(4, 410)}), {4}, 1, "100"},
        {"numeric texts read as numbers", {}, reply({wrongFields}), {8}, 1, "100"},
        {"elements not objects skipped", {msg(1, 100)}, reply({QStringLiteral("x"), 3, msg(2, 200)}), {2, 1}, 2, "100"},
        {"failed request recounts the stored", {msg(1, 100), msg(2, 200, true)}, QVariant(), {2, 1}, 1, "100"},
        {"a refusal with data still merges", {},
         QVariantMap{{QStringLiteral("code"), 0}, {QStringLiteral("data"), QVariantMap{{QStringLiteral("list"), QVariantList{msg(3, 3)}}}}},
         {3}, 1, "100"},
        {"list not an array, time a list", {msg(1, 100)},
         QVariantMap{{QStringLiteral("code"), 1},
                     {QStringLiteral("data"), QVariantMap{{QStringLiteral("list"), msg(2, 200)},
                                                          {QStringLiteral("time"), QVariantList{QStringLiteral("5")}}}}},
         {1}, 1, "100"},
        {"data not an object", {msg(1, 100)}, QVariantMap{{QStringLiteral("code"), 1}, {QStringLiteral("data"), QStringLiteral("x")}},
         {1}, 1, "100"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Rows share the instance and the global date, so both are reset; otherwise the "900" of
        // the first row would still be there in the second.
        MsgList::instance()->resetForTesting();
        Global::setMessageDate(QStringLiteral("100"));
        // Assigned directly and not through a reply, so the stored messages keep the order given
        // in the row until the answer sorts them.
        MsgList::instance()->getMsgList() = MsgInfo::getListJson(c.stored);
        answer(c.reply);
        EXPECT_EQ(ids(), c.order);
        EXPECT_EQ(Global::getMessageUnreadCount(), c.unread);
        EXPECT_EQ(Global::getMessageDate(), c.nextDate);
        // Saved as it is now.
        MsgList::instance()->loadByDisk();
        EXPECT_EQ(ids(), c.order);
    }
    // The stored message kept its own fields.
    MsgList::instance()->getMsgList() = MsgInfo::getListJson(QVariantList{msg(5, 500, true)});
    // The table compares identifiers and counts, where a replaced title would go unseen, so the
    // fields themselves are looked at here.
    answer(reply({changed}));
    EXPECT_EQ(MsgList::instance()->getMsgList().first()->mTitle, QStringLiteral("t5"));
    EXPECT_TRUE(MsgList::instance()->getMsgList().first()->hasRead);
}

TEST_F(MsgListTest, DataNullChangesNothingAndRunsNoAction)
{
    // Stored oldest first on purpose: a sort would turn 1, 2 into 2, 1 and so give itself away.
    MsgList::instance()->getMsgList() = MsgInfo::getListJson(QVariantList{msg(1, 100), msg(2, 200)});
    // Both messages are unread, so 0 is deliberately wrong and any recount would change it to 2.
    Global::setMessageUnreadCount(0);
    int runs = 0;
    QObject target;
    MsgList::instance()->getMsgListCallBack_action(plat::Action(&target, [&] { ++runs; }));
    // Parsed from JSON because a JSON null becomes a valid QVariant holding a null pointer, which
    // is not the same as the invalid QVariant of a failed request.
    const QVariant nullData = QJsonDocument::fromJson(R"({"code":1,"data":null})").toVariant();
    answer(nullData);
    EXPECT_EQ(ids(), (QList<int>{1, 2})) << "not even sorted";
    EXPECT_EQ(Global::getMessageUnreadCount(), 0);
    EXPECT_FALSE(QFileInfo::exists(MsgList::filePath()));
    EXPECT_EQ(runs, 0);
    // Any other reply runs it, and the action stays for the next.
    answer(reply({}));
    // An empty list and a failed request each run the action, which makes 2, and each counts the
    // two unread messages again.
    answer(QVariant());
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(Global::getMessageUnreadCount(), 2);
    // Other commands are not the list's.
    MsgList::instance()->CMDCallback_data_cmd(nullptr, reply({msg(9, 900)}), QStringLiteral("get_toplist"));
    EXPECT_EQ(ids(), (QList<int>{2, 1}));
}

TEST_F(MsgListTest, TheStoreIsAPlistArrayThatKeepsEveryField)
{
    // The time needs more than 32 bits and ends in 123 milliseconds, so neither a narrower integer
    // nor rounding to seconds would bring it back unchanged.
    QVariantMap link = msg(3, 1386000000123);
    link.insert(QStringLiteral("type"), 3);
    link.insert(QStringLiteral("btype"), 1);
    link.insert(QStringLiteral("isNew"), true);
    link.insert(QStringLiteral("content"), QStringLiteral("网页"));
    link.insert(QStringLiteral("address"), QStringLiteral("http://127.0.0.1/x"));
    // The other message has time 1 and sorts last, which is why the first element of the file must
    // be the one with all the fields.
    answer(reply({link, msg(1, 1)}));
    const QVariant file = plat::PropertyList::readFile(MsgList::filePath());
    ASSERT_EQ(file.typeId(), QMetaType::QVariantList);
    const QVariantMap first = file.toList().first().toMap();
    EXPECT_EQ(first.value(QStringLiteral("objid")).toInt(), 3);
    EXPECT_EQ(first.value(QStringLiteral("time")).toLongLong(), 1386000000123);
    EXPECT_EQ(first.value(QStringLiteral("btype")).toInt(), 1);
    EXPECT_EQ(first.value(QStringLiteral("isNew")).toBool(), true);
    EXPECT_EQ(first.value(QStringLiteral("hasRead")).toBool(), false);
    EXPECT_EQ(first.value(QStringLiteral("address")).toString(), QStringLiteral("http://127.0.0.1/x"));
    // No temporary file left beside it.
    EXPECT_EQ(QDir(Global::getLocalFolder()).entryList(QDir::Files).filter(QStringLiteral("Message")),
              QStringList{MsgList::kFileName});

    // A fresh process: the list is back, the count is not (the badge waits for a fetch).
    test::TempHome::resetCaches();
    MsgList::instance()->loadByDisk();
    EXPECT_EQ(ids(), (QList<int>{3, 1}));
    EXPECT_EQ(MsgList::instance()->getMsgList().first()->mBtype, 1);
    // Both loaded messages are unread, so a recount during the load would show 2 here.
    EXPECT_EQ(Global::getMessageUnreadCount(), 0);

    // A file that is no plist is kept aside, not overwritten.
    QFile bad(MsgList::filePath());
    // WriteOnly alone truncates an existing file, so nothing of the former plist remains behind
    // the text.
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("not a plist");
    bad.close();
    MsgList::instance()->loadByDisk();
    // The list held 3 and 1 until now; a file that cannot be read empties it instead of leaving
    // the old messages in memory.
    EXPECT_TRUE(ids().isEmpty());
    EXPECT_TRUE(QFileInfo::exists(MsgList::filePath() + QStringLiteral(".bad")));
}

TEST(MsgInfoTest, TheDisplayTimeIsLocalAndEmptyForNoTime)
{
    // Both 0 and 1 count as no time.
    EXPECT_EQ(MsgInfo::displayTime(0), QString());
    EXPECT_EQ(MsgInfo::displayTime(1), QString());
    // A QDateTime built without a zone is local time, so the expected text holds in whatever zone
    // the test runs. The 999 milliseconds show that the fraction is cut off: 7.999 seconds stay
    // 07.
    const QDateTime at(QDate(2013, 5, 1), QTime(9, 5, 7));
    EXPECT_EQ(MsgInfo::displayTime(at.toMSecsSinceEpoch() + 999), QStringLiteral("05-01 09:05:07"));
    // The time arrives as a text and mTime already holds the finished display text, made while
    // parsing.
    EXPECT_EQ(MsgInfo::fromJson({{QStringLiteral("time"), QStringLiteral("2")}})->mTime, MsgInfo::displayTime(2));
}

TEST(MsgInfoTest, TheDisplayTimeFollowsTheDevicesZoneAndItsSummerTime)
{
    // The flag is kept beside the value because an empty TZ and an unset one read the same here
    // but must be restored differently.
    const QByteArray zone = qgetenv("TZ");
    const bool hadZone = qEnvironmentVariableIsSet("TZ");
    // 2013-05-01 09:05:07 UTC and 2013-01-15 09:05:07 UTC.
    const qint64 may = 1367399107000, january = 1358240707000;
    // POSIX zone texts count hours west of UTC, so "CST-8" is eight hours ahead and 09:05 becomes
    // 17:05. The last one is five hours behind in January, giving 04:05, and four behind in May,
    // when its summer time from March to November applies, giving 05:05.
    const struct
    {
        const char* zone;
        const char* may;
        const char* january;
    } cases[] = {
        {"UTC0", "05-01 09:05:07", "01-15 09:05:07"},
        {"CST-8", "05-01 17:05:07", "01-15 17:05:07"},
        {"EST5EDT,M3.2.0,M11.1.0", "05-01 05:05:07", "01-15 04:05:07"},
    };
    for (const auto& c : cases) {
        qputenv("TZ", c.zone);
        // The C library takes over a changed TZ reliably once tzset() is called, so each change of
        // the variable is followed by it, the restoring one below included.
        tzset();
        // EXPECT and not ASSERT, since an early return would leave the changed zone to the tests
        // that follow.
        EXPECT_EQ(MsgInfo::displayTime(may), QLatin1String(c.may)) << c.zone;
        EXPECT_EQ(MsgInfo::displayTime(january), QLatin1String(c.january)) << c.zone;
    }
    if (hadZone)
        qputenv("TZ", zone);
    else
        qunsetenv("TZ");
    tzset();
}
