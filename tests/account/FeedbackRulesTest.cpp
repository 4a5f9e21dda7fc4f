/*
 * Runs one table of typed texts through FeedController::checkText and compares both the refusal
 * message and the resulting text.
 */
#include "account/pages/FeedController.h"

#include <gtest/gtest.h>

TEST(FeedbackRules, OneTableOfWhatIsRefusedAndWhatIsSent)
{
    const QString special = QStringLiteral("您的反馈内容存在特殊字符，\n请与我们客服联系，谢谢");
    const QString tooLong = QStringLiteral("输入的内容大小为1~140字");
    const QString empty = QStringLiteral("反馈内容不能为空");
    // An empty refusal means the text is accepted. Refused rows still expect a text, trimmed of
    // outer spaces but otherwise as typed.
    struct Case
    {
        QString typed;
        QString refusal;
        QString sent; // also what the form shows afterwards
    };
    // The limit applies after trimming: 2 + 140 + 3 typed characters pass, while 141 without
    // spaces are refused.
    const QString c140(140, u'好');
    const QList<Case> cases = {
        {c140, QString(), c140},
        {c140 + u'好', tooLong, c140 + u'好'},
        {QStringLiteral("  ") + c140 + QStringLiteral("   "), QString(), c140},
        {QStringLiteral("a^b"), special, QStringLiteral("a^b")},
        {QStringLiteral("a,b"), special, QStringLiteral("a,b")},
        {QStringLiteral("a&b"), special, QStringLiteral("a&b")},
        {QStringLiteral("100%"), special, QStringLiteral("100%")},
        {QStringLiteral("say \"hi\""), special, QStringLiteral("say \"hi\"")},
        {QStringLiteral("why?"), special, QStringLiteral("why?")},
        {QStringLiteral("a\\b"), QString(), QStringLiteral("a\\b")},
        {QStringLiteral("很好，谢谢？"), QString(), QStringLiteral("很好，谢谢？")}, // full-width marks are not in the set
        {QStringLiteral("   "), empty, QString()},
        {QString(), empty, QString()},
        {QStringLiteral("\t"), QString(), QStringLiteral("\t")}, // only the space is trimmed
        {QStringLiteral(" 第一行\n第二行\r\n第三行 "), QString(), QStringLiteral("第一行 第二行  第三行")},
        {QStringLiteral("qq:12345 "), QString(), QStringLiteral("qq:12345")},
    };
    // The typed text is printed on failure to tell the rows apart. In the line-break row, "\r\n"
    // turns into two spaces and a lone "\n" into one, since each character is replaced by itself.
    for (const Case& c : cases) {
        const FeedController::Check check = FeedController::checkText(c.typed);
        EXPECT_EQ(check.refusal, c.refusal) << c.typed.toStdString();
        EXPECT_EQ(check.text, c.sent) << c.typed.toStdString();
    }
}
