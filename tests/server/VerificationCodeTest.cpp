/*
 * Plays scripted sequences of code sends, right and wrong entries and clock jumps against a
 * running server, one sequence per parameterised case. The test body passes each step to run(),
 * which reads the newest texted code from the server's outbox file, derives the entry to type,
 * issues the matching command and returns a code and a text to compare. Each case starts its own
 * server and logs in, then freezes the clock, so the minute and hour limits can be checked to the
 * second.
 */
#include "tests/server/ServerClient.h"

#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

using test::RingServerProcess;
using test::ServerClient;

namespace {

// One step against the stand-in SMS gateway: what is sent, and the reply's
// code (the carrier's "res" for the opening) with a piece of its text.
struct Step
{
    // Right and Wrong go through user_binding, the Open kinds through open_crbt. Right means the
    // newest texted code, whether or not it is still good, so a Right step may expect a refusal.
    enum Kind { Send, Right, Wrong, Wait, OpenSend, OpenRight, OpenWrong } kind;
    qint64 seconds; // Wait: how far the server's clock moves
    int code;
    // Compared with contains(), so a fragment of the reply is enough.
    const char* says;
};

struct Case
{
    const char* name;
    QList<Step> steps;
};

// kGone is expected both for a code spent by wrong tries and for an expired one; the text tells
// them apart.
constexpr int kSent = 1, kFailed = 0, kWrong = 1010, kGone = 1011, kCarrierRefused = 1013;

// The defaults are each step's usual outcome, so a case spells out only what differs.
Step send(int code = kSent, const char* says = "") { return {Step::Send, 0, code, says}; }
Step right(int code = 1, const char* says = "") { return {Step::Right, 0, code, says}; }
Step wrong(int code = kWrong, const char* says = "验证码错误") { return {Step::Wrong, 0, code, says}; }
Step wait(qint64 seconds) { return {Step::Wait, seconds, 0, ""}; }

// Expected from the fifth wrong try and from later tries of that code, even with the right digits.
const char kSpent[] = "验证码错误次数过多，已失效，请重新获取";

// The waits sit on both sides of each limit: a code works at 600 seconds and not at 601, and a
// resend works at 60 and not at 59. In FiveCodesAnHour the sends fall at 0, 60, 120, 180 and 240
// seconds. At 300 the first send has 3300 seconds left in its hour, hence 55 minutes; at 3599 the
// one second left is told as 1 minute; at 3600 a send works again.
const QList<Case> kCases = {
    {"FourWrongTriesLeaveTheCodeGood",
     {send(), wrong(kWrong, "还可以再试4次"), wrong(), wrong(), wrong(kWrong, "还可以再试1次"), right()}},
    {"TheFifthWrongTrySpendsTheCode",
     {send(), wrong(), wrong(), wrong(), wrong(), wrong(kGone, kSpent), right(kGone, kSpent)}},
    {"ANewCodeAfterASpentOneIsGood",
     {send(), wrong(), wrong(), wrong(), wrong(), wrong(kGone, kSpent), wait(60), send(), right()}},
    {"ACodeIsGoodOnce", {send(), right(), right(kWrong, "验证码错误")}},
    {"ACodeIsGoodForTenMinutes", {send(), wait(600), right()}},
    {"AnExpiredCodeIsRefusedAndCountsNoTry", {send(), wait(601), wrong(kGone, "验证码已过期"), right(kGone, "验证码已过期")}},
    {"OneCodeAMinute",
     {send(), send(kFailed, "获取验证码太频繁，请60秒后再试"), wait(59), send(kFailed, "请1秒后再试"), wait(1), send()}},
    {"FiveCodesAnHour",
     {send(), wait(60), send(), wait(60), send(), wait(60), send(), wait(60), send(), wait(60),
      send(kFailed, "该号码获取验证码次数过多，请55分钟后再试"), wait(3299), send(kFailed, "请1分钟后再试"), wait(1), send()}},
    {"TheCarrierOpeningCountsTheSameTries",
     {send(), {Step::OpenWrong, 0, kWrong, "验证码错误"}, wrong(), wrong(), wrong(), {Step::OpenWrong, 0, kGone, kSpent},
      {Step::OpenRight, 0, kGone, kSpent}}},
    {"TheCarrierOpeningTakesAGoodCode", {send(), {Step::OpenRight, 0, 1, "开通成功"}, right(kWrong)}},
    {"TheCarrierSendsUnderTheSameLimit",
     {send(), {Step::OpenSend, 0, kCarrierRefused, "获取验证码太频繁"}, wait(60), {Step::OpenSend, 0, 1, "验证码已发送"}, right()}},
};

class VerificationCodes : public ::testing::TestWithParam<Case>
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes gtest skip the test body, so no step runs against a
        // server that did not start.
        ASSERT_TRUE(server.start({QStringLiteral("--test-control")})) << server.errorOutput().toStdString();
        client.login(QStringLiteral("codes-token"));
        ASSERT_GT(client.uid, 0);
        // Only the steps move the clock: no second passes by chance.
        ASSERT_EQ(client.get(server.baseUrl() + QStringLiteral("/_test/options?freeze-clock=1")).status, 200);
    }

    // The last code the gateway texted to the number.
    QString lastCode(const QString& mobile) const
    {
        QFile outbox(server.dataDir() + QStringLiteral("/sms-outbox.jsonl"));
        if (!outbox.open(QIODevice::ReadOnly))
            return QString();
        QString code;
        // The file holds one JSON object a line. The loop runs to the end so that a later text
        // replaces an earlier one, and the empty piece after a final newline parses to an object
        // without a mobile.
        for (const QByteArray& line : outbox.readAll().split('\n')) {
            const QJsonObject sms = QJsonDocument::fromJson(line).object();
            if (sms.value(QStringLiteral("mobile")).toString() == mobile)
                code = QRegularExpression(QStringLiteral("验证码是(\\d{6})")).match(sms.value(QStringLiteral("text")).toString()).captured(1);
        }
        return code;
    }

    // The reply's code and text: the command's own, or the carrier's "res" and "message".
    QPair<int, QString> run(const Step& step, const QString& mobile)
    {
        const QString code = lastCode(mobile);
        // A wrong entry is the real code plus one, wrapped and padded to six digits: 004217 gives
        // 004218 and 999999 gives 000000. It is therefore well formed and never equal to the real
        // code.
        const QString typed = step.kind == Step::Wrong || step.kind == Step::OpenWrong
            ? QStringLiteral("%1").arg((code.toInt() + 1) % 1000000, 6, 10, QLatin1Char('0'))
            : code;
        QJsonObject reply;
        switch (step.kind) {
        case Step::Send:
            reply = client.command(QStringLiteral("send_vcode"), {{QStringLiteral("mobile"), mobile}}).json();
            break;
        case Step::Right:
        case Step::Wrong:
            reply = client.command(QStringLiteral("user_binding"), {{QStringLiteral("info"), mobile},
                                                                    {QStringLiteral("type"), QStringLiteral("1")},
                                                                    {QStringLiteral("operating"), QStringLiteral("1")},
                                                                    {QStringLiteral("code"), typed}})
                        .json();
            break;
        case Step::Wait:
            EXPECT_EQ(client.get(server.baseUrl() + QStringLiteral("/_test/options?advance-clock=%1").arg(step.seconds)).status, 200);
            return {0, QString()};
        case Step::OpenSend:
        case Step::OpenRight:
        case Step::OpenWrong: {
            // With "-1" as pwd the command sends a code instead of checking one. Its answer lies
            // inside "data", so these kinds return here and not through the common return below.
            const QJsonObject data = client.command(QStringLiteral("open_crbt"),
                                                    {{QStringLiteral("type"), QStringLiteral("1")},
                                                     {QStringLiteral("pwd"), step.kind == Step::OpenSend ? QStringLiteral("-1") : typed},
                                                     {QStringLiteral("userphone"), mobile},
                                                     {QStringLiteral("version"), QStringLiteral("3")}})
                                         .json()
                                         .value(QStringLiteral("data"))
                                         .toObject();
            return {data.value(QStringLiteral("res")).toInt(), data.value(QStringLiteral("message")).toString()};
        }
        }
        return {reply.value(QStringLiteral("code")).toInt(), reply.value(QStringLiteral("msg")).toString()};
    }

    // Declared before the client, which is built from it and must be destroyed first.
    RingServerProcess server;
    ServerClient client{server};
};

} // namespace

// The gateway's limits, step by step on the server's own clock, moved
// forward instead of waited for.
TEST_P(VerificationCodes, LimitTriesLifeAndSends)
{
    const QString mobile = QStringLiteral("13800138000");
    int n = 0;
    for (const Step& step : GetParam().steps) {
        ++n;
        const auto [code, text] = run(step, mobile);
        // run() has already checked the clock request, and the pair it returns for a wait carries
        // no reply.
        if (step.kind == Step::Wait)
            continue;
        EXPECT_EQ(code, step.code) << "step " << n << ": " << text.toStdString();
        EXPECT_TRUE(text.contains(QString::fromUtf8(step.says))) << "step " << n << ": " << text.toStdString();
        if (code != 1 && code != kSent) {
            EXPECT_FALSE(text.isEmpty()) << "step " << n << ": every refusal says why";
        }
    }
}

// The case name becomes part of the test's name, so it must be unique and hold only letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Gateway, VerificationCodes, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });
