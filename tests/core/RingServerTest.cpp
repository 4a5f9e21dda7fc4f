#include "core/CMDs.h"
#include "tests/core/CommandFixture.h"
#include "tests/support/RingServerProcess.h"

// The client against the stand-in server, end to end.
class RingServerTest : public CommandFixture
{
protected:
    void SetUp() override
    {
        CommandFixture::SetUp();
        ASSERT_TRUE(ring.start()) << ring.errorOutput().toStdString();
        ring.pointClientHere();
    }

    test::RingServerProcess ring;
};

TEST_F(RingServerTest, ParkedRingBackListGoesOutAfterTheTokenLogin)
{
    ASSERT_FALSE(Global::isLogined());
    CMDs::CMD_get_crbt_list_type(&receiver, 2);
    ASSERT_TRUE(test::waitUntil([&] { return !receiver.answers.isEmpty(); }, 30000));

    EXPECT_TRUE(Global::isLogined());
    EXPECT_GT(Global::getCurrentPUID(), 0);
    const QVariantMap reply = receiver.answers[0].data.toMap();
    ASSERT_TRUE(reply.contains(QStringLiteral("code")));
    const QStringList log = ring.requestLog();
    EXPECT_FALSE(log.filter(QStringLiteral("refused")).size()) << log.join('\n').toStdString();
    EXPECT_EQ(receiver.answers.size(), 1);
}

TEST_F(RingServerTest, TopListIsAnsweredAndCached)
{
    logIn(QStringLiteral("0"));
    CMDHelper* request = CMDs::CMD_get_toplist_toptype_objtype_superiorid_start_records_isCache(
        &receiver, QStringLiteral("1"), QStringLiteral("1"), QString(), 0, 20, false);
    ASSERT_NE(request, nullptr);
    ASSERT_TRUE(test::waitUntil([&] { return !receiver.answers.isEmpty(); }, 30000));
    const QVariantMap reply = receiver.answers[0].data.toMap();
    EXPECT_EQ(reply.value(QStringLiteral("code")).toInt(), 1) << ring.requestLog().join('\n').toStdString();
    EXPECT_EQ(reply.value(QStringLiteral("data")).toMap().value(QStringLiteral("list")).typeId(),
              QMetaType::QVariantList);
    EXPECT_TRUE(QFile::exists(CMDHelper::cacheFilePath(
        QStringLiteral("get_toplist"), R"({"toptype":"1","objtype":"1","superiorid":"","start":"0","records":"20"})")));
}

TEST_F(RingServerTest, RequestWithAWrongHashIsRefused)
{
    logIn(QStringLiteral("0"));
    plat::Settings::setOverride(QStringLiteral("signkey"), QStringLiteral("wrongKey"));
    CMDs::CMD_get_toplist_toptype_objtype_superiorid_start_records_isCache(
        &receiver, QStringLiteral("1"), QStringLiteral("1"), QString(), 0, 20, false);
    ASSERT_TRUE(test::waitUntil([&] { return !receiver.answers.isEmpty(); }, 30000));
    EXPECT_NE(receiver.answers[0].data.toMap().value(QStringLiteral("code")).toInt(), 1);
    EXPECT_FALSE(ring.requestLog().filter(QStringLiteral("bad signature")).isEmpty());
}
