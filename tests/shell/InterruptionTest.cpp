#include "platform/ImagePicker.h"
#include "platform/ui/Button.h"
#include "platform/ui/PhotoAlbumView.h"
#include "platform/ui/TextField.h"
#include "shell/InputAlertView.h"
#include "shell/Interruption.h"
#include "shell/NormAlertView.h"
#include "shell/PageBase.h"
#include "shell/UploadAlertView.h"
#include "shell/ZETActionSheet.h"
#include "tests/shell/ShellFixture.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UiTouch.h"

using plat::Animation;

namespace {

// A page that opens everything a page can open and notes every answer it gets.
class Opener : public PageBase, public InputAlertViewDelegate, public UploadAlertViewDelegate
{
public:
    QStringList answers;
    void normAlertView_clickedButtonWithTitle_tag(NormAlertView*, const QString& title, int tag) override
    {
        answers << QStringLiteral("alert %1 %2").arg(tag).arg(title);
    }
    void inputAlertView_clickedButtonWithTitle(InputAlertView*, const QString& title) override
    {
        answers << QStringLiteral("input ") + title;
    }
    void Callback_onCancelUpload_clickedButtonWithTitle_tag(UploadAlertView*, const QString& title, int) override
    {
        answers << QStringLiteral("upload ") + title;
    }
    void actionSheet_clickedButtonTitle(QObject*, const QString& title) override
    {
        answers << QStringLiteral("sheet ") + title;
    }

    NormAlertView* ask(int tag)
    {
        auto* alert = new NormAlertView(QStringLiteral("提示"), QStringLiteral("是否设置?"), tag, this,
                                        QStringLiteral("否"), QStringLiteral("是"));
        alert->show();
        return alert;
    }
};

class Interrupted : public ShellFixture
{
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        Animation::setInstant(true);
        // The stack owns them.
        bottom = new PageBase;
        opener = new Opener;
        stack->doPushViewController_animated(bottom, false);
        stack->doPushViewController_animated(opener, false);
    }
    void TearDown() override
    {
        Interruption::endWhatIsOpen();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ShellFixture::TearDown();
    }

    static int dialogsShown()
    {
        int shown = 0;
        for (VJDialog* d : VJDialog::dialogStack())
            shown += d->isVisible() ? 1 : 0;
        return shown;
    }
    static bool shown(QWidget* view) { return view && view->isVisible(); }
    // Whatever was asked for before and still waits in the queue has run.
    static void settle()
    {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    PageBase* bottom = nullptr;
    Opener* opener = nullptr;
};

TEST_F(Interrupted, EverythingAPageOpenedEndsAtOnceAsItsCancelWouldAndNeverComesBack)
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
    QList<bool> picked;
    plat::ImagePicker::pick(plat::ImagePicker::SourceType::PhotoLibrary, opener,
                            [&picked](const QImage& picture) { picked << !picture.isNull(); });
    auto* picker = new PageBase;
    stack->doPresentModalViewController_animated(picker, false);
    PageBase::showLoading_noticeDetail_autoHidde(true, QString(), false);
    PageBase::lockWholeView();
    settle();
    ASSERT_EQ(VJDialog::dialogStack().size(), 3);
    ASSERT_EQ(dialogsShown(), 1);
    ASSERT_TRUE(shown(ZETActionSheet::maskWindow()));
    ASSERT_EQ(window->findChildren<plat::PhotoAlbumView*>().size(), 1);
    ASSERT_EQ(stack->currentController(), picker);
    ASSERT_TRUE(shown(PageBase::loadingToast()));
    ASSERT_TRUE(shown(PageBase::lockOverlay()));
    PageBase::showLoading_noticeDetail_autoHidde(true, QStringLiteral("正在获取数据..."), false);
    PageBase::lockWholeView();

    Interruption::endWhatIsOpen();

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
    EXPECT_TRUE(opener->answers.isEmpty()) << opener->answers.join(u'|').toStdString();
    // Nothing that was open, nor what was asked for before, comes back.
    EXPECT_TRUE(VJDialog::dialogStack().isEmpty());
    EXPECT_EQ(dialogsShown(), 0);
    EXPECT_FALSE(shown(PageBase::loadingToast()));
    EXPECT_FALSE(shown(PageBase::lockOverlay()));
    EXPECT_TRUE(window->findChildren<NormAlertView*>().isEmpty());
    EXPECT_TRUE(window->findChildren<ZETActionSheet*>().isEmpty());
    EXPECT_TRUE(window->findChildren<plat::PhotoAlbumView*>().isEmpty());
    // The page answers taps again, and what it opens next shows as usual.
    QWidget* touched = window->childAt(test::windowPoint(opener->view(), QPointF(160, 200)));
    EXPECT_TRUE(touched == opener->view() || opener->view()->isAncestorOf(touched));
    NormAlertView* next = opener->ask(9);
    EXPECT_TRUE(next->isVisible());
    PageBase::lockWholeView();
    settle();
    EXPECT_TRUE(shown(PageBase::lockOverlay()));
    PageBase::unlockView();
    settle();
}

TEST_F(Interrupted, AKeptQuestionStaysAndTheQuestionUnderItNeverComesBack)
{
    // The question under the kept one, and the kept one under another.
    for (const bool keptOnTop : {true, false}) {
        SCOPED_TRACE(keptOnTop);
        opener->answers.clear();
        opener->ask(1);
        NormAlertView* kept = opener->ask(2);
        if (!keptOnTop)
            opener->ask(4);
        ASSERT_EQ(dialogsShown(), 1);

        Interruption::endWhatIsOpen({kept});

        EXPECT_EQ(VJDialog::dialogStack(), QList<VJDialog*>{kept});
        EXPECT_TRUE(kept->isVisible());
        settle();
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
