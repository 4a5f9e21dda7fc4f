/*
 * Drives three kinds of dialog in a test window and checks their stacking, bounce, layout, answers
 * and removal. An Answers object is the delegate of the dialogs and logs button titles and tags,
 * so a test acts on a dialog and then compares the logs. Shown dialogs share a stack and a mask
 * that VJDialog keeps statically, which is why the Dialogs fixture clears up after a test. Checks
 * on movement poll with waitUntil; several tests switch Animation to instant instead and check
 * straight away.
 */
#include "core/Global.h"
#include "platform/ui/Button.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"
#include "shell/InputAlertView.h"
#include "shell/NormAlertView.h"
#include "shell/UploadAlertView.h"
#include "tests/shell/ShellFixture.h"
#include "tests/support/RenderToPng.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UiTouch.h"

#include <QLineEdit>

using plat::Animation;

namespace {

// One object serves three delegate interfaces, so the answers land in one place in the order they
// came. Titles and tags grow together except for the input dialog, whose callback carries no tag;
// after such an answer the two lists no longer match index for index.
class Answers : public QObject,
                public NormAlertViewDelegate,
                public UploadAlertViewDelegate,
                public InputAlertViewDelegate
{
public:
    QStringList titles;
    QList<int> tags;
    void normAlertView_clickedButtonWithTitle_tag(NormAlertView*, const QString& title, int tag) override
    {
        titles.append(title);
        tags.append(tag);
    }
    void Callback_onCancelUpload_clickedButtonWithTitle_tag(UploadAlertView*, const QString& title, int tag) override
    {
        titles.append(title);
        tags.append(tag);
    }
    void inputAlertView_clickedButtonWithTitle(InputAlertView*, const QString& title) override
    {
        titles.append(title);
    }
};

class Dialogs : public ShellFixture
{
protected:
    void TearDown() override
    {
        // A failed ASSERT leaves the test body early with dialogs still up. They are dismissed
        // without animation, so that nothing reaches the next test through the static stack.
        for (VJDialog* d : VJDialog::dialogStack())
            d->dismissAnimated(false);
        // Delivers pending deleteLater requests now, before the base fixture goes, instead of
        // leaving them to an event loop that the test may not run.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ShellFixture::TearDown();
    }
    Answers answers;
};

// A message of the given number of label widths (the label is 250 wide).
QString messageOfWidths(double widths)
{
    // Characters are added while one more still fits, so the result is the longest run no wider
    // than 250 * widths: 0.5 allows 125 points and stays on one line, 1.2 allows 300 and wraps to
    // two. The font has to match the message label's, or the widths would not predict its line
    // breaks.
    const QFont font = plat::Fonts::system(15);
    QString text;
    while (plat::Fonts::width(text + QStringLiteral("铃"), font) <= 250 * widths)
        text += QStringLiteral("铃");
    return text;
}

// The covered dialog is hidden but stays on the stack. Once the upper one is answered and deleted,
// the lower one returns with a new bounce; the mask is still there at that point and goes with the
// last dialog.
TEST_F(Dialogs, ADialogOverADialogHidesItAndItBouncesBack)
{
    auto* first = new NormAlertView(QStringLiteral("提示"), QStringLiteral("第一个"), 1, &answers, QString(),
                                    QStringLiteral("知道了"));
    first->show();
    ASSERT_TRUE(test::waitUntil([&] { return first->isPresented(); }));
    EXPECT_EQ(first->scale(), 1.0);
    EXPECT_EQ(first->center(), QPointF(160, 240));
    ASSERT_NE(VJDialog::mask(), nullptr);
    test::renderToPng(window.get(), QStringLiteral("alert_one_button"));

    auto* second = new NormAlertView(QStringLiteral("提示"), QStringLiteral("第二个"), 2, &answers,
                                     QStringLiteral("取消"), QStringLiteral("确定"));
    second->show();
    EXPECT_FALSE(first->visible());
    EXPECT_TRUE(second->visible());
    EXPECT_EQ(VJDialog::dialogStack(), (QList<VJDialog*>{first, second}));

    // The bounce grows past 1 before settling.
    qreal largest = 0;
    // The overshoot is over by the time the dialog is presented, so the largest scale is sampled
    // at each poll of the wait.
    ASSERT_TRUE(test::waitUntil([&] {
        largest = qMax(largest, second->scale());
        return second->isPresented();
    }));
    EXPECT_GT(largest, 1.0);
    EXPECT_EQ(second->scale(), 1.0);

    // The dialog is deleted some time after its answer, which leaves the plain pointer dangling.
    // The QPointer turns null at that moment, so the wait can watch for it.
    QPointer<NormAlertView> secondGuard(second);
    test::tapCenter(second->btnDetermine);
    EXPECT_EQ(answers.titles, QStringList{QStringLiteral("确定")});
    EXPECT_EQ(answers.tags, QList<int>{2});
    ASSERT_TRUE(test::waitUntil([&] { return secondGuard.isNull(); }));
    EXPECT_TRUE(first->visible());
    EXPECT_LT(first->scale(), 1.0); // bouncing in again
    ASSERT_NE(VJDialog::mask(), nullptr);
    ASSERT_TRUE(test::waitUntil([&] { return first->scale() == 1.0; }));

    first->dismissAnimated(false);
    EXPECT_EQ(VJDialog::mask(), nullptr);
    EXPECT_TRUE(VJDialog::dialogStack().isEmpty());
}

// With instant animation the dismissal is complete when the call returns, so the stack can be
// checked on the next line. Removing the lower dialog must leave the mask, which the upper one
// still needs.
TEST_F(Dialogs, DismissingALowerDialogLeavesTheTopOne)
{
    Animation::setInstant(true);
    auto* lower = new NormAlertView(QString(), QStringLiteral("下"), 0, &answers, QString(), QStringLiteral("好"));
    auto* upper = new NormAlertView(QString(), QStringLiteral("上"), 0, &answers, QString(), QStringLiteral("好"));
    lower->show();
    upper->show();
    lower->dismissAnimated(true);
    EXPECT_EQ(VJDialog::dialogStack(), QList<VJDialog*>{upper});
    EXPECT_TRUE(upper->visible());
    EXPECT_NE(VJDialog::mask(), nullptr);
}

TEST_F(Dialogs, MaskSwallowsTouchesMeantForThePage)
{
    Animation::setInstant(true);
    auto* button = new plat::Button(window.get(), QRectF(0, 400, 320, 60));
    int taps = 0;
    QObject::connect(button, &plat::Button::tapped, [&] { ++taps; });
    auto* alert = new NormAlertView(QString(), QStringLiteral("遮罩"), 0, &answers, QString(), QStringLiteral("好"));
    alert->show();
    // The point (160, 440) lies inside the button, which spans 400 to 460 vertically, so the tap
    // would be counted if the mask let it through.
    test::tapAt(window.get(), QPointF(160, 440));
    EXPECT_EQ(taps, 0);
}

// One row of the layout table: widths is the message length in label widths, lines the number of
// lines it should wrap to, and checkBox whether the box should show for this tag and these
// buttons. An empty cancel or confirm title asks for a single button.
struct LayoutCase
{
    const char* name;
    bool title;
    double widths;
    QString cancel;
    QString confirm;
    int tag;
    int lines;
    bool checkBox;
};

class AlertLayoutCases : public Dialogs, public ::testing::WithParamInterface<LayoutCase>
{
};

// Walks down the dialog with y0 as the top of the next part. A titled message label 20 high, for
// example, would span 58 to 78, putting the buttons at 90, or the check box at 90 and the buttons
// 12 below its end.
TEST_P(AlertLayoutCases, StacksItsPartsVertically)
{
    const LayoutCase c = GetParam();
    const QString message = messageOfWidths(c.widths);
    NormAlertView alert(c.title ? QStringLiteral("标题") : QString(), message, c.tag, &answers, c.cancel, c.confirm);
    const qreal line = plat::Fonts::lineHeight(plat::Fonts::system(15));
    // The message starts under the title, or 18 points down without one.
    EXPECT_EQ(alert.lblMsg->frame().top(), c.title ? 58 : 18);
    EXPECT_EQ(alert.lblTitle != nullptr, c.title);
    if (c.title) {
        EXPECT_EQ(alert.lblTitle->frame().top(), 18);
    }
    EXPECT_EQ(alert.lblMsg->alignment(), c.lines < 2 ? Qt::AlignHCenter : Qt::AlignLeft);
    if (c.lines >= 2) {
        EXPECT_DOUBLE_EQ(alert.lblMsg->frame().height(), c.lines * line);
    }
    qreal y0 = alert.lblMsg->frame().bottom() + 12;
    // The alert is not shown here, so isVisible would be false for its parts in any case.
    // isVisibleTo tells whether the box would show if the alert did.
    EXPECT_EQ(alert.btnChecked->isVisibleTo(&alert), c.checkBox);
    if (c.checkBox) {
        EXPECT_EQ(alert.btnChecked->frame().top(), y0);
        EXPECT_EQ(alert.lblSubMsg->frame().top(), y0);
        y0 = alert.btnChecked->frame().bottom() + 12;
    }
    // A missing title leads to btnOnly, two titles to the btnCancel and btnDetermine pair. Either
    // way the button sits in the last row, so one pointer serves the checks below.
    plat::Button* last = c.cancel.isEmpty() || c.confirm.isEmpty() ? alert.btnOnly : alert.btnDetermine;
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->frame().top(), y0);
    if (last == alert.btnOnly) {
        EXPECT_EQ(alert.btnCancel, nullptr);
        EXPECT_EQ(alert.btnOnly->currentTitle(), c.confirm.isEmpty() ? c.cancel : c.confirm);
    } else {
        EXPECT_EQ(alert.btnCancel->frame().top(), y0);
        EXPECT_EQ(alert.btnOnly, nullptr);
    }
    const qreal bottomTop = y0 + last->frame().height();
    EXPECT_EQ(alert.imageViewBottom->frame().top(), bottomTop);
    // With a bottom image 10 high and bottomTop at 130, the middle image is 120 high and the whole
    // dialog 140.
    EXPECT_EQ(alert.imageViewMiddle->frame().height(), bottomTop - alert.imageViewBottom->frame().height());
    EXPECT_EQ(alert.frame().height(), bottomTop + alert.imageViewBottom->frame().height());
    EXPECT_EQ(alert.contentView()->frame().height(), alert.frame().height());
}

// The check box depends on the tag and on having two buttons: 100303 and 3 show it, 900116 does
// not despite its two buttons, and 100504 does not with one button. The names become part of the
// test names, so they must be unique and hold just letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, AlertLayoutCases, ::testing::Values(
    LayoutCase{"titled_one_line", true, 0.5, QString(), QStringLiteral("知道了"), 0, 1, false},
    LayoutCase{"untitled_cancel_only", false, 0.5, QStringLiteral("取消"), QString(), 0, 1, false},
    LayoutCase{"two_lines_left", true, 1.2, QStringLiteral("取消"), QStringLiteral("确定"), 0, 2, false},
    LayoutCase{"three_lines", false, 2.5, QStringLiteral("帮助"), QStringLiteral("是"), 900116, 3, false},
    LayoutCase{"check_box_tag", true, 0.5, QStringLiteral("取消"), QStringLiteral("确定"), 100303, 1, true},
    LayoutCase{"check_box_tag_3", true, 0.5, QStringLiteral("取消"), QStringLiteral("确定"), 3, 1, true},
    LayoutCase{"tag_without_two_buttons", true, 0.5, QString(), QStringLiteral("确定"), 100504, 1, false}),
    [](const ::testing::TestParamInfo<LayoutCase>& info) { return std::string(info.param.name); });

// The flag is global. Building an alert sets it to true, even one with tag 0 that is not shown,
// and the tap on the box clears it. The choice therefore has to be read before another alert is
// built.
TEST_F(Dialogs, CheckBoxWritesTheSmsFlagAndANewAlertResetsIt)
{
    auto* alert = new NormAlertView(QStringLiteral("提示"), QStringLiteral("通知好友？"), 100504, &answers,
                                    QStringLiteral("取消"), QStringLiteral("确定"));
    EXPECT_TRUE(Global::getSendDefaultSMS());
    alert->show();
    ASSERT_TRUE(test::waitUntil([&] { return alert->isPresented(); }));
    test::renderToPng(window.get(), QStringLiteral("alert_check_box"));
    test::tapCenter(alert->btnChecked);
    EXPECT_FALSE(alert->checked());
    EXPECT_FALSE(Global::getSendDefaultSMS());
    NormAlertView other(QString(), QStringLiteral("其他"), 0, &answers, QString(), QStringLiteral("好"));
    EXPECT_TRUE(Global::getSendDefaultSMS());
}

TEST_F(Dialogs, UploadProgressFillsAndCancelAnswersOnce)
{
    auto* upload = new UploadAlertView(QStringLiteral("正在上传彩铃"), 7, &answers);
    upload->show();
    upload->setProValue(0.5);
    EXPECT_DOUBLE_EQ(upload->getProValue(), 0.5);
    // The value changes at once but the bar follows in its own time, so the width is awaited; at
    // 0.5 it comes to rest at 120.
    ASSERT_TRUE(test::waitUntil([&] { return upload->imgMin->frame().width() == 120; }));
    ASSERT_TRUE(test::waitUntil([&] { return upload->isPresented(); }));
    test::renderToPng(window.get(), QStringLiteral("alert_upload"));
    upload->onCancelClick();
    // A repeated click must not add a second answer, as the lists below hold one entry each.
    upload->onCancelClick();
    EXPECT_EQ(answers.titles, QStringList{QStringLiteral("取消")});
    EXPECT_EQ(answers.tags, QList<int>{7});
}

TEST_F(Dialogs, InputAlertRisesWhileShownAndSinksWhenDismissed)
{
    Animation::setInstant(true);
    auto* input = new InputAlertView(QStringLiteral("请输入录音名称"), &answers, QStringLiteral("取消"),
                                     QStringLiteral("确定"));
    input->show();
    // The dialog's centre is at 240, so one 200 high would have its top at 140 when centred, and
    // at 140 minus rise while it is shown.
    const qreal centred = 240 - input->frame().height() / 2;
    EXPECT_EQ(input->frame().top(), centred - InputAlertView::rise);
    ASSERT_TRUE(test::waitUntil([&] { return input->txtField()->isFirstResponder(); }));
    input->txtField()->setText(QStringLiteral("我的铃声"));
    test::renderToPng(window.get(), QStringLiteral("alert_input"));
    EXPECT_EQ(input->txtField()->editor()->window(), window.get());
    QPointer<InputAlertView> guard(input);
    input->onBtnDetermineClick();
    EXPECT_EQ(answers.titles, QStringList{QStringLiteral("确定")});
    // The dialog may already be deleted here or may still exist, back at its centred place. The
    // guard is tested first so that a deleted dialog is not read.
    EXPECT_TRUE(guard.isNull() || guard->frame().top() == centred);
}

} // namespace
