/*
 * Checks what Interruption::endWhatIsOpen does to dialogs, a sheet, a picker, presented pages, the
 * notice and the lock, including requests still waiting in the event queue. Opener and Presented
 * write answers and endings into one string list, so a test can tell the two apart and count them.
 * The Interrupted fixture puts an Opener on top of the page stack; a test opens things on its
 * behalf, interrupts, and compares the list. Some of the work is queued, so settle() has to run
 * before checks that depend on it.
 */
#include "platform/ImagePicker.h"
#include "platform/ui/Button.h"
#include "platform/ui/PhotoAlbumView.h"
#include "platform/ui/TextField.h"
#include "shell/InputAlertView.h"
#include "shell/Interruption.h"
#include "shell/NormAlertView.h"
#include "shell/PageBase.h"
#include "shell/PageShellHooks.h"
#include "shell/UploadAlertView.h"
#include "shell/ZETActionSheet.h"
#include "tests/shell/ShellFixture.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UiTouch.h"

using plat::Animation;

namespace {

// A page that opens everything a page can open and notes every answer it
// gets, an ending included.
class Opener : public PageBase, public InputAlertViewDelegate, public UploadAlertViewDelegate
{
public:
    // Dialogs, sheets and Presented pages all write here, so the words in front tell the sources
    // apart. The list belongs to the opener, which has to outlive the pages that hold a pointer to
    // it.
    QStringList answers;
    void normAlertView_clickedButtonWithTitle_tag(NormAlertView*, const QString& title, int tag) override
    {
        answers << QStringLiteral("alert %1 %2").arg(tag).arg(title);
    }
    // An ending reads differently from an answer, "alert 3 ended" against "alert 3 否", so a test
    // sees which of the two the owner was told, and whether it was told both.
    void normAlertViewEnded(NormAlertView*, int tag) override { answers << QStringLiteral("alert %1 ended").arg(tag); }
    void inputAlertView_clickedButtonWithTitle(InputAlertView*, const QString& title) override
    {
        answers << QStringLiteral("input ") + title;
    }
    void inputAlertViewEnded(InputAlertView*) override { answers << QStringLiteral("input ended"); }
    void Callback_onCancelUpload_clickedButtonWithTitle_tag(UploadAlertView*, const QString& title, int) override
    {
        answers << QStringLiteral("upload ") + title;
    }
    void uploadAlertViewEnded(UploadAlertView*, int tag) override { answers << QStringLiteral("upload %1 ended").arg(tag); }
    void actionSheet_clickedButtonTitle(QObject*, const QString& title) override
    {
        answers << QStringLiteral("sheet ") + title;
    }
    void actionSheetEnded(QObject*) override { answers << QStringLiteral("sheet ended"); }

    // Shows a two-button question with this page as its delegate and returns it for tapping. The
    // pointer must not be used once the dialog has ended and settle() has run, since that delivers
    // deferred deletes.
    NormAlertView* ask(int tag)
    {
        auto* alert = new NormAlertView(QStringLiteral("提示"), QStringLiteral("是否设置?"), tag, this,
                                        QStringLiteral("否"), QStringLiteral("是"));
        alert->show();
        return alert;
    }
};

// A presented page that notes when it is ended.
class Presented : public PageBase
{
public:
    explicit Presented(QStringList* notes) : notes_(notes) {}
    void presentationEnded() override { *notes_ << QStringLiteral("presented ended"); }

private:
    QStringList* notes_;
};

class Interrupted : public ShellFixture
{
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        // Endings are then complete when the call returns, so a test can check them before any
        // event has run. The test about a fading question turns this off for itself.
        Animation::setInstant(true);
        // The stack owns them.
        bottom = new PageBase;
        opener = new Opener;
        stack->doPushViewController_animated(bottom, false);
        stack->doPushViewController_animated(opener, false);
    }
    void TearDown() override
    {
        // Whatever a test left open is ended before the base fixture goes, so the owners can still
        // take the callbacks. The deletions it leaves pending are delivered next.
        Interruption::endWhatIsOpen();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ShellFixture::TearDown();
    }

    // Counts the dialogs on screen rather than those on the stack: a covered dialog stays on the
    // stack but is hidden, so three stacked dialogs count as one.
    static int dialogsShown()
    {
        int shown = 0;
        for (VJDialog* d : VJDialog::dialogStack())
            shown += d->isVisible() ? 1 : 0;
        return shown;
    }
    // Accepts null, so a toast, lock or mask that does not exist counts as not shown.
    static bool shown(QWidget* view) { return view && view->isVisible(); }
    // Whatever was asked for before and still waits in the queue has run.
    static void settle()
    {
        // An event handled in one round may post another, hence several rounds. Outside an event
        // loop processEvents leaves deferred deletes waiting, so they are delivered last, after
        // the handlers that may have asked for them.
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    PageBase* bottom = nullptr;
    Opener* opener = nullptr;
};

TEST_F(Interrupted, EverythingOpenEndsAtOnceTellsItsOwnerItEndedOnceAndNeverComesBack)
{
    // Two questions, the lower hidden under the upper, a progress dialog,
    // a sheet, the photo picker, a presented picker page, the notice and
    // the lock; one more notice and lock asked for, still queued.
    opener->ask(3);
    auto* input = new InputAlertView(QStringLiteral("请输入新的昵称"), opener, QStringLiteral("取消"),
                                     QStringLiteral("确定"));
    input->show();
    input->txtField()->setText(QStringLiteral("新名字"));
    (new UploadAlertView(QStringLiteral("正在上传"), 7, opener))->show();
    auto* sheet = new ZETActionSheet(QString(), opener, QStringLiteral("取消"), {QStringLiteral("设定联系人")});
    sheet->show();
    // Records false for an empty picture. One false entry thus means a single answer without a
    // picture, while an empty list would mean that no answer came.
    QList<bool> picked;
    plat::ImagePicker::pick(plat::ImagePicker::SourceType::PhotoLibrary, opener,
                            [&picked](const QImage& picture) { picked << !picture.isNull(); });
    auto* picker = new Presented(&opener->answers);
    stack->doPresentModalViewController_animated(picker, false);
    // A page pushed over the presented one goes with it, and is no presented page.
    stack->doPushViewController_animated(new Presented(&opener->answers), false);
    PageBase::showLoading_noticeDetail_autoHidde(true, QString(), false);
    PageBase::lockWholeView();
    settle();
    // Proves that everything did open; otherwise the checks after the interruption could pass on
    // an empty screen. The four pages are bottom, opener, the presented one and the one pushed
    // over it.
    ASSERT_EQ(VJDialog::dialogStack().size(), 3);
    ASSERT_EQ(dialogsShown(), 1);
    ASSERT_TRUE(shown(ZETActionSheet::maskWindow()));
    ASSERT_EQ(window->findChildren<plat::PhotoAlbumView*>().size(), 1);
    ASSERT_EQ(stack->allControllers().size(), 4);
    ASSERT_TRUE(shown(PageBase::loadingToast()));
    ASSERT_TRUE(shown(PageBase::lockOverlay()));
    // No settle() follows these two requests, so they are still queued when the interruption
    // comes. It has to drop them as well as close what is already showing.
    PageBase::showLoading_noticeDetail_autoHidde(true, QStringLiteral("正在获取数据..."), false);
    PageBase::lockWholeView();

    EXPECT_TRUE(Interruption::endWhatIsOpen());

    EXPECT_TRUE(VJDialog::dialogStack().isEmpty());
    EXPECT_EQ(VJDialog::mask(), nullptr);
    EXPECT_EQ(ZETActionSheet::maskWindow(), nullptr);
    EXPECT_EQ(stack->currentController(), opener) << "the picker left, the page that opened it shows";
    EXPECT_EQ(stack->allControllers(), (QList<plat::ViewController*>{bottom, opener}));
    EXPECT_FALSE(shown(PageBase::loadingToast()));
    EXPECT_FALSE(shown(PageBase::lockOverlay()));
    settle();
    // The photo picker answers as its own cancel does: no picture.
    EXPECT_EQ(picked, QList<bool>{false});
    // Each owner is told once that its question, sheet or page ended; no
    // button answers.
    QStringList told = opener->answers;
    // Sorting leaves open the order in which the owners are told. Two Presented pages were open
    // but one entry is expected, because the second was pushed and not presented.
    told.sort();
    EXPECT_EQ(told, (QStringList{QStringLiteral("alert 3 ended"), QStringLiteral("input ended"),
                                 QStringLiteral("presented ended"), QStringLiteral("sheet ended"),
                                 QStringLiteral("upload 7 ended")}));
    opener->answers.clear();
    // Nothing that was open, nor what was asked for before, comes back.
    EXPECT_TRUE(VJDialog::dialogStack().isEmpty());
    EXPECT_EQ(dialogsShown(), 0);
    EXPECT_FALSE(shown(PageBase::loadingToast()));
    EXPECT_FALSE(shown(PageBase::lockOverlay()));
    // findChildren finds hidden widgets too, so an empty result means that the views were deleted
    // and not merely hidden.
    EXPECT_TRUE(window->findChildren<NormAlertView*>().isEmpty());
    EXPECT_TRUE(window->findChildren<ZETActionSheet*>().isEmpty());
    EXPECT_TRUE(window->findChildren<plat::PhotoAlbumView*>().isEmpty());
    // The page answers taps again, and what it opens next shows as usual.
    QWidget* touched = window->childAt(test::windowPoint(opener->view(), QPointF(160, 200)));
    // childAt gives the topmost visible widget at the point, so a mask or lock left over the page
    // would turn up here in place of the page or one of its children.
    EXPECT_TRUE(touched == opener->view() || opener->view()->isAncestorOf(touched));
    NormAlertView* next = opener->ask(9);
    EXPECT_TRUE(next->isVisible());
    PageBase::lockWholeView();
    settle();
    EXPECT_TRUE(shown(PageBase::lockOverlay()));
    PageBase::unlockView();
    settle();
    EXPECT_TRUE(Interruption::endWhatIsOpen());
    settle();
    EXPECT_EQ(opener->answers, QStringList{QStringLiteral("alert 9 ended")}) << "told once, the earlier ones not again";
}

// Needs real animation time: an answered dialog stays on the stack while it fades, and the
// interruption falls into that gap. The owner already has its answer, so a note of the ending
// would report the same question twice.
TEST_F(Interrupted, AQuestionAnsweredAndOnItsWayOutIsGoneAtOnceAndNotToldItEnded)
{
    Animation::setInstant(false);
    NormAlertView* answered = opener->ask(3);
    // 否: the question fades out over its own time.
    answered->onBtnCancelClick();
    ASSERT_EQ(VJDialog::dialogStack(), QList<VJDialog*>{answered});

    EXPECT_TRUE(Interruption::endWhatIsOpen());

    EXPECT_TRUE(VJDialog::dialogStack().isEmpty()) << "the answered question is still the top one";
    EXPECT_EQ(VJDialog::mask(), nullptr);
    // The dialog is read after the interruption, so settle() must not run in between: it would
    // deliver a pending deletion and leave the pointer dangling.
    EXPECT_FALSE(answered->isVisible()) << "the answered question came back";
    EXPECT_EQ(opener->answers, QStringList{QStringLiteral("alert 3 否")});
    // Stops what may still be running on the dialog, then returns to the instant mode the fixture
    // set, so TearDown works as it does for the other tests.
    Animation::stopAll(answered);
    Animation::setInstant(true);
}

TEST_F(Interrupted, AServicesQuestionOnItsWayNeverShowsAndItsOwnerIsToldItEnded)
{
    // A service's question is posted to the screen; the interruption comes first.
    PageShellHooks hooks;
    // The callbacks hold a reference to this list, so the question has to be over before the test
    // returns. A title alone marks an answer, "ended" and the tag an ending.
    QStringList told;
    hooks.showNormAlert(
        QStringLiteral("提示"), QStringLiteral("个人中心暂时无法登录"), {QStringLiteral("取消"), QStringLiteral("重试")}, 1,
        [&told](const QString& title, int) { told << title; }, [&told](int tag) { told << QStringLiteral("ended %1").arg(tag); });

    // Nothing has run the queue yet, so the question is not on screen, but it still counts: the
    // call returns true and the owner is told of the ending.
    EXPECT_TRUE(Interruption::endWhatIsOpen());
    settle();

    EXPECT_TRUE(VJDialog::dialogStack().isEmpty()) << "the question came after the interruption";
    EXPECT_EQ(told, QStringList{QStringLiteral("ended 1")});
    // One asked for afterwards shows.
    hooks.showNormAlert(QStringLiteral("提示"), QStringLiteral("无法连接到网络，请检查您的网络设置"),
                        {QStringLiteral("知道了")}, 0, nullptr);
    settle();
    EXPECT_EQ(dialogsShown(), 1);
}

TEST_F(Interrupted, ADialogThatOutlastsInterruptionsBarsThemAndNothingEnds)
{
    NormAlertView* below = opener->ask(1);
    auto* prompt = new NormAlertView(QStringLiteral("提示"), QStringLiteral("检测到新版本，请及时更新"), 0, opener,
                                     QString(), QStringLiteral("开始更新"));
    // Set before show(), so the dialog bars interruptions from the moment it is up. While it is
    // open, endWhatIsOpen returns false and leaves even the question below, the picker and the
    // lock as they are.
    prompt->setOutlastsInterruptions(true);
    prompt->show();
    auto* picker = new Presented(&opener->answers);
    stack->doPresentModalViewController_animated(picker, false);
    PageBase::lockWholeView();
    settle();

    EXPECT_FALSE(Interruption::endWhatIsOpen());

    EXPECT_EQ(VJDialog::dialogStack(), (QList<VJDialog*>{below, prompt}));
    EXPECT_TRUE(prompt->isVisible());
    EXPECT_EQ(stack->currentController(), picker);
    EXPECT_TRUE(shown(PageBase::lockOverlay()));
    EXPECT_TRUE(opener->answers.isEmpty()) << opener->answers.join(u'|').toStdString();
    // Once it is answered, the next interruption ends the rest.
    test::tapCenter(prompt->btnOnly);
    settle();
    EXPECT_TRUE(Interruption::endWhatIsOpen());
    // Compared unsorted, so the order matters: first the answer to the prompt, then the ended
    // question, then the presented page.
    EXPECT_EQ(opener->answers, (QStringList{QStringLiteral("alert 0 开始更新"), QStringLiteral("alert 1 ended"),
                                            QStringLiteral("presented ended")}));
}

TEST_F(Interrupted, AKeptQuestionStaysAndTheQuestionUnderItNeverComesBack)
{
    // The question under the kept one, and the kept one under another.
    for (const bool keptOnTop : {true, false}) {
        // Shows in a failure message which pass it came from. From the bottom up, the first pass
        // stacks questions 1 and 2, the second 1, 2 and 4; number 2 is the kept one.
        SCOPED_TRACE(keptOnTop);
        opener->answers.clear();
        opener->ask(1);
        NormAlertView* kept = opener->ask(2);
        if (!keptOnTop)
            opener->ask(4);
        ASSERT_EQ(dialogsShown(), 1);

        // On the second pass the kept question is hidden under number 4 at this point, so it must
        // be brought back into view as well as spared. Number 1 must go without surfacing in
        // either pass.
        Interruption::endWhatIsOpen({kept});

        // The ended ones are told so; the kept one waits for its answer.
        EXPECT_EQ(opener->answers, keptOnTop ? QStringList{QStringLiteral("alert 1 ended")}
                                             : (QStringList{QStringLiteral("alert 1 ended"), QStringLiteral("alert 4 ended")}));
        opener->answers.clear();
        EXPECT_EQ(VJDialog::dialogStack(), QList<VJDialog*>{kept});
        EXPECT_TRUE(kept->isVisible());
        settle();
        // Checked after settle(), when the ended questions have been deleted, so the kept one is
        // the last alert left in the window.
        EXPECT_EQ(window->findChildren<NormAlertView*>(), QList<NormAlertView*>{kept});
        test::tapCenter(kept->btnCancel);
        EXPECT_EQ(opener->answers, QStringList{QStringLiteral("alert 2 否")});
        settle();
        EXPECT_TRUE(VJDialog::dialogStack().isEmpty()) << "an ended question came back";
        EXPECT_EQ(VJDialog::mask(), nullptr);
        EXPECT_EQ(dialogsShown(), 0);
    }
}

} // namespace
