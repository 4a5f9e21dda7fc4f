#include "tests/server/ServerClient.h"

#include <gtest/gtest.h>

using test::RingServerProcess;
using test::ServerClient;

namespace {

// What the client reports as "phone" after a recommendation, and the answer.
struct Report
{
    const char* after;
    const char* phone;
    int code;
    const char* says;
};

} // namespace

class SpreadReport : public ::testing::TestWithParam<Report>
{
};

// After a share to the messaging app the client reports "微博" in place of a
// number; after the SMS recommendation it reports the user's number, which
// is still checked.
TEST_P(SpreadReport, TakesTheShareAndChecksANumber)
{
    RingServerProcess server;
    ASSERT_TRUE(server.start()) << server.errorOutput().toStdString();
    ServerClient client(server);
    client.login(QStringLiteral("spread-token"));
    ASSERT_GT(client.uid, 0);
    const QJsonObject reply =
        client.command(QStringLiteral("set_user_spread"), {{QStringLiteral("phone"), QString::fromUtf8(GetParam().phone)}}).json();
    EXPECT_EQ(reply.value(QStringLiteral("code")).toInt(), GetParam().code) << GetParam().after;
    EXPECT_EQ(reply.value(QStringLiteral("msg")).toString(), QString::fromUtf8(GetParam().says)) << GetParam().after;
}

INSTANTIATE_TEST_SUITE_P(Reports, SpreadReport,
                         ::testing::Values(Report{"WeChatShare", "微博", 1, "推荐成功"},
                                           Report{"SmsWithTheNumber", "13900000001", 1, "推荐成功"},
                                           Report{"SmsFromAUserWithoutANumber", "", 0, "手机号码有误"},
                                           Report{"SmsWithTooShortANumber", "1390000000", 0, "手机号码有误"},
                                           Report{"SmsWithALandline", "02588886666", 0, "手机号码有误"},
                                           Report{"AnotherChannelsName", "微信", 0, "手机号码有误"}),
                         [](const auto& info) { return std::string(info.param.after); });
