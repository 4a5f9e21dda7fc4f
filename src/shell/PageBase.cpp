/*
 * Gives the pages one loading toast and one lock overlay to share, and the common steps around the
 * selected track: exporting and mailing a clip, and following a ring-back tone setting to its end.
 * Shows, hides and locks are posted to the main thread, where one Feedback record keeps the views
 * and counts. What a covered page asks for is held back, so the page on top keeps its own notices.
 * Shows and hides must pair up, since the toast fades when the count reaches zero; the forced
 * variants clear the state at once and void earlier shows and locks still queued.
 */
#include "shell/PageBase.h"

#include "core/CMDs.h"
#include "core/DownUtilHook.h"
#include "core/Global.h"
#include "core/setUtil.h"
#include "platform/audio/AudioExport.h"
#include "platform/MainThread.h"
#include "platform/Paths.h"
#include "platform/Regex.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/MailComposer.h"
#include "platform/ui/MessageComposer.h"
#include "platform/ui/Spinner.h"
#include "platform/ui/Window.h"
#include "shell/CrbtHooks.h"
#include "shell/IPush.h"
#include "shell/IRootPage.h"
#include "shell/PageShellHooks.h"
#include "shell/PlaybackHooks.h"
#include "shell/PushBaseController.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <atomic>

using namespace plat;

namespace {

const QString kGetColorRingList = QStringLiteral("CRBT_OPER_GET_COLOR_RING_LIST");
const QString kSetting = QStringLiteral("CRBT_OPER_SETTING");

// One record serves all pages and is used on the main thread. The views are held by QPointer
// because a parent may delete them; placeToast() and placeLock() build them again when they read
// null.
struct Feedback
{
    QPointer<View> toast;
    QPointer<Spinner> spinner;
    QPointer<Label> label;
    // Shows not yet answered by a hide, including a request's show that is held back. The toast
    // stays while this is above zero.
    int count = 0;
    // The result toast on screen (its serial; 0: none) and whether a
    // request's toast waits for its time to end.
    int result = 0;
    // Grows with each result, so the timer of an earlier result can tell that a newer one has
    // taken its place.
    int resultSerial = 0;
    bool requestHeld = false;
    // How many of the shows still up each page asked for (by the page
    // whose step asked, see IPush::stepPage).
    QHash<const void*, int> shownBy;
    // The notices that stay until hidden which a page asked for while
    // another page covered it: never shown, their hides answer them.
    QHash<const void*, int> droppedBy;
    QPointer<View> lock;
    // The page that asked for the lock now in place; unlockView() compares it when a covered page
    // wants to unlock. It is null when the ask came from another thread.
    QPointer<ViewController> lockOwner;
};

Feedback& feedback()
{
    static Feedback f;
    return f;
}

// How many forced hides have run. A forced hide works at once, while shows
// and hides asked for before it may still wait in the queue: those must not
// count after it, or a spinner shown before it would stay for good.
std::atomic<int>& forcedHides()
{
    static std::atomic<int> n{0};
    return n;
}

// The same for the lock: a lock asked for before a forced unlock never comes.
std::atomic<int>& forcedUnlocks()
{
    static std::atomic<int> n{0};
    return n;
}

QHash<QString, PageBase::CellMaker>& cellMakers()
{
    static QHash<QString, PageBase::CellMaker> makers;
    return makers;
}

QObject* mainContext()
{
    // Posted steps hang on the application rather than on a page, so a notice still gets its hide
    // after the page that asked is destroyed.
    return QCoreApplication::instance();
}

// The step running now is a page's under another page (see IPush::actFor).
bool coveredStep()
{
    return MainThread::isMainThread() && !IPush::mayMove(nullptr);
}

// The page whose step asks for a lock or a notice.
ViewController* stepOwner()
{
    // Another thread has no step page; what it asks for is counted under the null key.
    return MainThread::isMainThread() ? IPush::stepPage() : nullptr;
}

// The overlays lie over the hub's view, whose origin in the window is where
// the page stack shows.
QPointF hubOrigin()
{
    auto* stack = dynamic_cast<PushBaseController*>(IPush::_push());
    Window* window = Window::main();
    // With no page stack on screen the overlays are placed from the window's own corner.
    if (!stack || !window || !stack->isViewLoaded())
        return QPointF();
    return stack->view()->mapTo(window, QPoint(0, 0));
}

} // namespace

PageBase::PageBase(QObject* parent) : ViewController(parent) {}

PageBase::~PageBase()
{
    _curSelTrk.reset();
    if (!_delegateName.isEmpty()) {
        // The name set in viewDidLoad() or by a subclass is the key here; a page whose view never
        // loaded may have none.
        PlaybackHooks::instance()->removeDelegatesForMode(_delegateName);
        _delegateName.clear();
    }
    _listData.clear();
    if (IPush* stack = IPush::_push())
        stack->doRemoveViewController(this);
}

void PageBase::viewDidLoad()
{
    ViewController::viewDidLoad();
    View* v = view();
    auto* bg = new ImageView(v, QRectF(0, 0, 320, Global::maxContentScreenHeight()));
    bg->setImageNamed(Global::isIPhone5() ? QStringLiteral("bg-568h@2x.png") : QStringLiteral("bg.png"));
    bg->lower();
    // A name the subclass chose before this call is kept; otherwise a UUID keeps two pages of the
    // same class apart.
    if (_delegateName.isEmpty())
        _delegateName = Global::GetUUID();
}

QStringList PageBase::zetGetEvents()
{
    static const QStringList events;
    return events;
}

ZetEventTable PageBase::zetGetEventCallbacks()
{
    static const ZetEventTable table = {
        {kGetColorRingList, ZetEcbParam::initWithSEL_Range(&PageBase::handleGetColorRingList, 0)},
    };
    return table;
}

void PageBase::handleGetColorRingList(const plat::Notification& note)
{
    // With no step waiting, the notification is left alone and the lock is neither placed nor
    // lifted.
    if (!_actionColorListCallback)
        return;
    const CrbtHooks::Operation op = CrbtHooks::instance()->operationOf(note.userInfo.value_or(QVariantMap()));
    // State 1 means the fetch is still running: the lock goes up and the step stays stored for the
    // notification that ends it.
    if (op.state == 1) {
        lockWholeView();
        return;
    }
    unlockView();
    // The step runs whatever the fetch gave; it reads the manager's list.
    const auto step = std::move(_actionColorListCallback);
    // Cleared before the step runs, so a callback the step itself sets for a further fetch stays
    // in place.
    _actionColorListCallback = nullptr;
    step();
}

// ---- Loading toast ----

void PageBase::showLoading_noticeDetail_autoHidde(bool spinner, const QString& text, bool autoHide)
{
    // The owner is read now, since by the time the posted part runs another page's step may be
    // current.
    const void* owner = stepOwner();
    // A page under another page shows no notice over it.
    if (coveredStep()) {
        // Counted so that the page's later hide finds its match here instead of taking down the
        // top page's notice. An auto-hiding notice needs no such hide, so it is not counted.
        if (!autoHide)
            ++feedback().droppedBy[owner];
        return;
    }
    // The number at the time of asking travels with the post. If it was 4 and a forced hide made
    // it 5 meanwhile, the show is dropped.
    const int forced = forcedHides();
    MainThread::post(mainContext(), [spinner, text, autoHide, forced, owner] {
        if (forced != forcedHides())
            return;
        ++feedback().shownBy[owner];
        showLoadingInner(spinner, text, autoHide);
    });
}

void PageBase::showLoadingInner(bool spinner, QString text, bool autoHide)
{
    // A request's toast: the spinner and no text of its own.
    const bool request = spinner && text.isNull() && !autoHide;
    // Only a null text gets the default; an empty but non-null one stays empty and shows the
    // spinner alone.
    if (text.isNull())
        text = QStringLiteral("正在获取数据...");
    // Without a usable connection the ask turns into a result: no spinner, the reason as its text,
    // gone after two seconds. `request` was worked out before this, which is why the test below
    // looks at `spinner` again.
    if (!setUtil::canConnectNet()) {
        text = setUtil::isOnly3G() ? QStringLiteral("当前网络处于2G/3G状态,只在WiFi下使用")
                                   : QStringLiteral("当前处于离线状态");
        spinner = false;
        autoHide = true;
    }
    Feedback& f = feedback();
    // A result ("通知成功") is often followed at once by a request (its
    // report): the request's toast waits until the result has had its time,
    // or it would take the result's place before anyone read it.
    if (request && spinner && f.result) {
        // The held request is counted although nothing is drawn for it, so its own hide still
        // balances and endResult() can see that it is running.
        ++f.count;
        f.requestHeld = true;
        return;
    }
    placeToast(spinner, text);
    ++f.count;
    const bool result = !spinner && autoHide;
    // A show that is not a result sets this to 0, which ends the earlier result's claim to its
    // time.
    f.result = result ? ++f.resultSerial : 0;
    // A toast placed now stands for the running requests itself; only a further result keeps an
    // earlier request waiting.
    if (!result)
        f.requestHeld = false;
    if (!autoHide)
        return;
    // Zero here means an auto-hiding toast with a spinner, which has no result to end and just
    // gets the delayed hide.
    const int serial = f.result;
    MainThread::post(mainContext(), [serial] {
        if (!serial) {
            delayHiddeLoad_anyway();
            return;
        }
        MainThread::callLater(mainContext(), 2000, [serial] {
            // endResult() must come before the hide, as it looks for a count above 1 with the
            // result's own show still included. With a result and a held request the count is 2:
            // the spinner toast is placed, the hide brings the count to 1, and the toast stays
            // until the request's own hide.
            endResult(serial);
            hiddeLoad_anyway();
        });
    });
}

void PageBase::endResult(int serial)
{
    Feedback& f = feedback();
    // A newer result, a later toast or a completed hide has replaced this one, so its timer must
    // change nothing.
    if (f.result != serial)
        return;
    f.result = 0;
    // Besides the result's own show, a request still runs: its toast now.
    if (f.requestHeld && f.count > 1)
        placeToast(true, QStringLiteral("正在获取数据..."));
    f.requestHeld = false;
}

void PageBase::placeToast(bool spinner, QString text)
{
    text = text.trimmed();
    const QFont font = Fonts::system(13);
    const qreal w0 = text.isEmpty() ? 0 : Fonts::width(text, font);
    // Room around the text: with a spinner 35 to the left and 15 to the right, without it 10 on
    // both sides.
    const qreal w = w0 + (spinner ? 50 : 20);

    Feedback& f = feedback();
    Window* window = Window::main();
    if (f.toast) {
        // The toast may be fading out from an earlier hide. The fade is stopped and full opacity
        // restored, or the new text would show half transparent.
        Animation::stopAll(f.toast);
        f.toast->setAlpha(1.0);
        if (window)
            window->addView(f.toast, Window::Level::Toast);
    } else {
        f.toast = new View;
        f.toast->setBackgroundColor(QColor(0, 0, 0, 204));
        f.toast->setCornerRadius(6);
        f.toast->setUserInteractionEnabled(false);
        if (window)
            window->addView(f.toast, Window::Level::Toast);
        f.spinner = new Spinner(f.toast, QRectF(5, 8, 20, 20), Spinner::Style::White);
        f.spinner->startAnimating();
        f.label = new Label(f.toast);
        f.label->setFont(font);
        f.label->setTextColor(Qt::white);
        f.label->setAlignment(Qt::AlignLeft);
    }
    const int whole = int(w);
    // Estimates the lines by 300-point widths. A width of 299 gives 0 and the one-line height of
    // 36; 300 gives 2 lines and 40; 650 gives 3 lines and 60.
    const int n = whole / 300 + (whole >= 300 ? 1 : 0);
    const qreal h = n < 2 ? 36 : 20.0 * n;
    f.label->setNumberOfLines(n < 2 ? 1 : 0);
    const qreal width = qMin<qreal>(w, 300);
    QRectF sr = f.spinner->frame();
    sr.moveTop((h - sr.height()) / 2);
    f.spinner->setFrame(sr);
    const QPointF hub = hubOrigin();
    // Centred over the 320-point hub, not the window: a toast 120 wide starts 100 points right of
    // the hub's left edge.
    f.toast->setFrame(QRectF(hub.x() + (320 - width) / 2, hub.y() + (Global::maxScreenHeight() - h) / 2, width, h));
    const qreal x = spinner ? 35 : 10;
    f.label->setFrame(QRectF(x, 0, width - x, h));
    f.label->setText(text);
    f.spinner->setVisible(spinner);
    if (spinner)
        f.spinner->startAnimating();
    f.toast->show();
}

void PageBase::hiddeLoad_anyway()
{
    // A hide asked for before a forced hide is void as well; otherwise it would count against a
    // show that came after.
    const int forced = forcedHides();
    const void* owner = stepOwner();
    // A page under another page takes down only a notice it asked for itself.
    const bool covered = coveredStep();
    MainThread::post(mainContext(), [forced, owner, covered] {
        if (forced != forcedHides())
            return;
        Feedback& f = feedback();
        // A hide is matched first with a show of the same page, then with one that was dropped and
        // needs nothing taken down. An uncovered page with neither still takes one off the common
        // count.
        if (f.shownBy.value(owner) > 0) {
            --f.shownBy[owner];
        } else if (f.droppedBy.value(owner) > 0) {
            --f.droppedBy[owner];
            return;
        } else if (covered) {
            return;
        }
        hiddeLoad_anywayInner();
    });
}

void PageBase::hiddeLoad_anywayInner()
{
    Feedback& f = feedback();
    --f.count;
    // Other shows are still up, so the toast stays as it is.
    if (f.count > 0)
        return;
    f.result = 0;
    f.requestHeld = false;
    if (f.toast) {
        QPointer<View> toast = f.toast;
        Animation::alpha(toast, 0.0, 0.6, Animation::Curve::EaseInOut, [toast](bool finished) {
            // Only a fade that ran to its end hides the toast. If a new show cut it short, the
            // same view is in use again and must stay visible.
            if (!toast || !finished)
                return;
            toast->hide();
            // Opacity is restored once hidden, so the next show does not start from an invisible
            // view.
            toast->setAlpha(1.0);
            if (feedback().label)
                feedback().label->setText(QString());
        });
    }
    // More hides than shows would leave -1 here, and the next show would then count as 0.
    // droppedBy is kept, because the hides that answer it may still come.
    f.count = 0;
    f.shownBy.clear();
}

void PageBase::forceHiddeLoad()
{
    // Waits for the main thread, so the toast is gone when the call returns, whichever thread it
    // came from.
    MainThread::runAndWait([] {
        Feedback& f = feedback();
        // Raised along with the clearing: shows and hides still in the queue carry the old number
        // and drop out when they run.
        ++forcedHides();
        f.count = 0;
        f.shownBy.clear();
        f.droppedBy.clear();
        f.result = 0;
        f.requestHeld = false;
        if (f.toast) {
            Animation::stopAll(f.toast);
            f.toast->hide();
            f.toast->setAlpha(1.0);
        }
    });
}

void PageBase::delayHiddeLoad_anyway()
{
    // The timer belongs to the application, so the hide comes even if the page is gone by then.
    MainThread::callLater(mainContext(), 2000, [] { hiddeLoad_anyway(); });
}

View* PageBase::loadingToast()
{
    // Null until the first toast is placed, and again if its window has deleted it. The label and
    // spinner getters behave the same way.
    return feedback().toast.data();
}

Label* PageBase::loadingLabel()
{
    return feedback().label.data();
}

View* PageBase::loadingSpinner()
{
    return feedback().spinner.data();
}

int PageBase::loadingCount()
{
    return feedback().count;
}

// ---- Lock overlay ----

View* PageBase::lockOverlay()
{
    return feedback().lock.data();
}

void PageBase::placeLock(QWidget* parent, const QRectF& frame, ViewController* owner)
{
    Feedback& f = feedback();
    f.lockOwner = owner;
    // One overlay is reused for all locks. A second lock moves it to the new place and owner, so
    // locks are not counted and a single unlock lifts it.
    if (!f.lock) {
        f.lock = new View;
        f.lock->setBackgroundColor(QColor(0, 0, 0, qRound(255 * 0.15)));
    }
    View::removeFromSuperview(f.lock);
    f.lock->setFrame(frame);
    if (auto* window = qobject_cast<Window*>(parent))
        window->addView(f.lock, Window::Level::Toast);
    else if (auto* view = qobject_cast<View*>(parent))
        view->addSubview(f.lock);
    else if (parent) {
        // A plain widget has no addView or addSubview. Qt hides a widget when its parent changes,
        // so it has to be raised and shown explicitly.
        f.lock->setParent(parent);
        f.lock->raise();
        f.lock->show();
    }
}

// A page under another page locks nothing over it.
void PageBase::lockView(View* view)
{
    if (coveredStep())
        return;
    // The view may be destroyed before the post runs; the lock is then not placed.
    QPointer<View> target(view);
    QPointer<ViewController> owner(stepOwner());
    // The number of forced unlocks is copied at the time of asking; one that happens before this
    // runs makes the numbers differ and drops the lock.
    MainThread::post(mainContext(), [target, owner, forced = int(forcedUnlocks())] {
        if (target && forced == forcedUnlocks())
            placeLock(target, QRectF(0, 0, target->frame().width(), target->frame().height()), owner);
    });
}

void PageBase::lockWholeView()
{
    if (coveredStep())
        return;
    QPointer<ViewController> owner(stepOwner());
    MainThread::post(mainContext(), [owner, forced = int(forcedUnlocks())] {
        if (forced != forcedUnlocks())
            return;
        const QPointF hub = hubOrigin();
        // The origin is read when the lock is placed, so it fits where the hub lies at that
        // moment.
        placeLock(Window::main(), QRectF(hub.x(), hub.y(), 320, Global::maxScreenHeight()), owner);
    });
}

void PageBase::lockWholeViewExceptTopTitle()
{
    if (coveredStep())
        return;
    QPointer<ViewController> owner(stepOwner());
    MainThread::post(mainContext(), [owner, forced = int(forcedUnlocks())] {
        if (forced != forcedUnlocks())
            return;
        const QPointF hub = hubOrigin();
        // Leaves the top 50 points free for the title and its buttons, and covers from 50 to 480.
        placeLock(Window::main(), QRectF(hub.x(), hub.y() + 50, 320, 430), owner);
    });
}

void PageBase::unlockView()
{
    // A page under another page lifts only a lock it placed itself.
    const bool covered = coveredStep();
    QPointer<ViewController> owner(stepOwner());
    // Posted like the locks, so an unlock asked for right after a lock also runs after it.
    MainThread::post(mainContext(), [covered, owner] {
        Feedback& f = feedback();
        // A covered step with no known page lifts nothing. On the top page the owner is not
        // compared, so it can lift a lock another page placed.
        if (covered && (!owner || f.lockOwner != owner))
            return;
        View::removeFromSuperview(f.lock);
    });
}

void PageBase::forceUnlock()
{
    MainThread::runAndWait([] {
        // Raised together with the removal, so a lock still waiting in the queue cannot come back
        // after this returns.
        ++forcedUnlocks();
        View::removeFromSuperview(feedback().lock);
    });
}

// ---- Alerts ----

void PageBase::showNormAlert_message_btnTitle(const QString& title, const QString& message, const QString& button)
{
    // There is no delegate, so the button just closes the alert. The empty cancel title makes it a
    // one-button alert.
    auto* alert = new NormAlertView(title, message, 0, nullptr, nullptr, QString(),
                                    button.isEmpty() ? QStringLiteral("知道了") : button);
    alert->show();
}

void PageBase::installShellHooks()
{
    // Static, because ShellHooks is given its address and may use it long after this call.
    static PageShellHooks hooks;
    ShellHooks::setInstance(&hooks);
}

// ---- Cells ----

void PageBase::registerCellMaker(const QString& name, CellMaker maker)
{
    cellMakers().insert(name, std::move(maker));
}

TableViewCell* PageBase::getCellWithType_onTable(int type, TableView* table)
{
    QString name;
    // Type 1 uses the music cell; 0, 2, 3 and 4 share the track cell. Other types get null, which
    // the caller must handle.
    if (type == 1)
        name = QStringLiteral("UCMusicCell");
    else if (type == 0 || (type >= 2 && type <= 4))
        name = QStringLiteral("UCTrackCell");
    else
        return nullptr;
    if (table)
        if (TableViewCell* cell = table->dequeueReusableCell(name))
            return cell;
    // A name without a registered maker gives an empty function, and the result is null.
    const CellMaker maker = cellMakers().value(name);
    return maker ? maker(this) : nullptr;
}

// ---- Mail and SMS ----

QString PageBase::exportPathFor(const QString& trkName)
{
    // The same name doAudioCut() exports to, which is how doLoadSendEmailController() finds the
    // finished clip.
    return Paths::safeChild(Paths::tmp(), trkName + QStringLiteral(".m4r"));
}

void PageBase::doAudioCut()
{
    // The hook decides whether to go on. It receives this same method as the action, so a step it
    // stops can be started again later. The track may still be null here; that is checked next.
    if (!CrbtHooks::instance()->onSetDefault_target_action_context(_curSelTrk, Action::of(this, &PageBase::doAudioCut),
                                                                    QVariant()))
        return;
    if (!_curSelTrk) {
        showNormAlert_message_btnTitle(QStringLiteral("错误"), QStringLiteral("该铃声文件不存在"),
                                       QStringLiteral("知道了"));
        return;
    }
    // The track's own file path comes first; the download store is asked only when it is empty.
    const QString file = !_curSelTrk->targetFilePath.isEmpty() ? _curSelTrk->targetFilePath
                                                                : DownUtilHook::instance()->getTrackPath(_curSelTrk);
    exportAsset_toFile_overwrite_withMix(file, _curSelTrk->trkName + QStringLiteral(".m4r"), true);
}

void PageBase::exportAsset_toFile_overwrite_withMix(const QString& assetPath, const QString& fileName, bool overwrite)
{
    // A missing source ends the step quietly: no notice is shown and doAudioCutCompleted() is not
    // called.
    if (assetPath.isEmpty() || !QFile::exists(assetPath))
        return;
    // Outside text names the file: kept inside the temporary folder.
    const QString target = Paths::safeChild(Paths::tmp(), fileName);
    if (target.isEmpty())
        return;
    if (QFile::exists(target)) {
        // Without `overwrite` an existing file ends the step, and so does an old file that can't
        // be removed.
        if (!overwrite || !QFile::remove(target))
            return;
    }
    // The export finishes later, possibly after the page was closed; the guard keeps the callback
    // from using a destroyed page.
    QPointer<PageBase> self(this);
    AudioExport::exportHeadAsync(this, assetPath, target, exportSeconds, [self](bool ok) {
        if (ok && self)
            self->doAudioCutCompleted();
    });
}

void PageBase::doAudioCutCompleted()
{
    doLoadSendEmailController(_curSelTrk);
}

void PageBase::doLoadSendEmailController(const TrackInfoPtr& track)
{
    // Checked before the track, so a device without a mail account gets its explanation even when
    // nothing is selected.
    if (!MailComposer::canSendMail()) {
        showNormAlert_message_btnTitle(
            QStringLiteral("提示"),
            QStringLiteral("您尚末配置邮件帐户，请到\"设置->邮件、通讯录、日历->添加帐户\" 配置您的邮件帐户。"),
            QString());
        return;
    }
    if (!track)
        return;
    MailComposer::Mail mail;
    mail.subject = QStringLiteral("%1(%2)").arg(track->trkName, Global::displayName());
    const QString indent(9, QLatin1Char(' '));
    const QStringList steps = {
        QStringLiteral("1、在您的电脑上查收此封邮件，将附件铃声下载到本地硬盘；"),
        QStringLiteral("2、用数据线连接您的Iphone和电脑；"),
        QStringLiteral("3、打开Itunes（若未安装Itunes，请到苹果官网进行下载、安装），将下载到本地的铃声文件添加到资料库中；"),
        QStringLiteral("4、将资料库中的铃声文件同步到您的Iphone中；"),
        QStringLiteral("5、在您的Iphone中点击 设置--->声音--->电话铃声--->选择刚才导入的铃声，短信铃声设置方法类似。"),
    };
    mail.body = QStringLiteral("设置铃声步骤：");
    for (const QString& step : steps)
        mail.body += QLatin1Char('\n') + indent + step;
    mail.body += QLatin1Char('\n');
    QString file = exportPathFor(track->trkName);
    // The exported clip is preferred. If it isn't there, the track's whole file is attached
    // instead.
    if (file.isEmpty() || !QFile::exists(file))
        file = !track->targetFilePath.isEmpty() ? track->targetFilePath : DownUtilHook::instance()->getTrackPath(track);
    QFile in(file);
    // If the file can't be read the composer still opens, with the instructions but no attachment.
    if (!file.isEmpty() && in.open(QIODevice::ReadOnly))
        mail.attachment = in.readAll();
    mail.mimeType = QStringLiteral("audio");
    mail.fileName = track->trkName + QStringLiteral(".m4r");
    QPointer<PageBase> self(this);
    MailComposer::compose(this, mail, [self](MailComposer::Result result) {
        if (self)
            self->mailComposeController_didFinishWithResult_error(int(result));
    });
}

void PageBase::mailComposeController_didFinishWithResult_error(int result)
{
    static const QHash<int, QString> texts = {
        {MailComposer::Saved, QStringLiteral("邮件已保存")},
        {MailComposer::Sent, QStringLiteral("邮件已发送")},
        {MailComposer::Failed, QStringLiteral("邮件发送失败")},
    };
    // Results not in the table, such as a cancelled mail, show nothing. The others become a plain
    // result toast that hides itself.
    if (texts.contains(result))
        showLoading_noticeDetail_autoHidde(false, texts.value(result), true);
}

void PageBase::showSMSPicker_body(const QStringList& recipients, const QString& body)
{
    if (MessageComposer::canSendText())
        displaySMSComposerSheet_body(recipients, body);
    else
        showNormAlert_message_btnTitle(QStringLiteral("提示"), QStringLiteral("该设备没有短信功能"), QString());
}

void PageBase::displaySMSComposerSheet_body(const QStringList& recipients, const QString& body)
{
    // The sheet can outlast the page, so the result is passed on only while the page lives.
    QPointer<PageBase> self(this);
    MessageComposer::compose(this, recipients, body, [self](MessageComposer::Result result) {
        if (self)
            self->messageComposeViewController_didFinishWithResult(int(result));
    });
}

// ---- Ring-back tone setting ----

void PageBase::handleSetCRBT(const plat::Notification& note)
{
    const CrbtHooks::Operation op = CrbtHooks::instance()->operationOf(note.userInfo.value_or(QVariantMap()));
    // A notification that carries no valid operation must not touch the lock or the notices.
    if (!op.valid)
        return;
    // The setting is still running: lock and wait for the notification that ends it.
    if (op.state == 1) {
        lockWholeView();
        return;
    }
    unlockView();
    // Under another page, its notices were never shown; the top's stay.
    const bool covered = coveredStep();
    if (!covered)
        forceHiddeLoad();
    onEnable();
    const QString crbt = QStringLiteral("彩铃");
    // Both codes count as success here; whatever else arrives goes to the failure part below,
    // which leaves the page where it is.
    if (op.resultCode == 1 || op.resultCode == 1006) {
        PlaybackHooks::instance()->stop();
        if (op.idtype == 3)
            Global::setFlagWithCRBTSetChanged(true);
        // Covered, it goes back at once, as the notify page's Back would take it.
        if (Global::hasToDoNotification() && !op.isClearSetting && !covered) {
            // The notify page gets the way back as its action, so this branch returns without
            // popping; popping here too would leave twice.
            IRootPage::_root()->gotoNotificationController_action_crbtInfo(
                Action::of(this, &PageBase::popBackToCrbtSettingOrigin), op.crbtInfo);
            return;
        }
        // A message that came with the result takes precedence over the built-in texts.
        if (!op.resultMsg.isEmpty()) {
            showNormAlert_message_btnTitle(QStringLiteral("提示"), op.resultMsg, QString());
        } else if (_curSelTrk && _curSelTrk->diystate == 2 && op.resultCode == 1) {
            showNormAlert_message_btnTitle(QStringLiteral("提示"), QStringLiteral("%1设置成功").arg(crbt), QString());
        } else {
            // This page is the delegate, yet the pop below may destroy it while the alert is up.
            // The alert holds it guarded, so a later tap then reaches nobody.
            auto* alert = new NormAlertView(QStringLiteral("设置成功"),
                                            QStringLiteral("您的%1设置已提交成功，设置生效需等待一段时间。").arg(crbt),
                                            -7, this, QString(), QStringLiteral("确定"));
            alert->show();
        }
        popBackToCrbtSettingOrigin();
        return;
    }
    // The failure is recorded only in phase 1 and not for code 1005. The user still gets an alert
    // in those cases.
    if (op.resultCode != 1005 && op.cmdPhase == 1) {
        CMDs::CMD_record_point_upload_point(nullptr, Global::getCurrentSetupCategoryValOnFail(true));
        Global::trackEvent_action_label(
            QStringLiteral("铃声设置_%1_为TA人").arg(Global::getCurrentSetupCategoryName()), QStringLiteral("失败"),
            _curSelTrk ? _curSelTrk->trkName : QString());
    }
    if (!op.resultMsg.isEmpty()) {
        showNormAlert_message_btnTitle(QStringLiteral("提示"), op.resultMsg, QString());
        return;
    }
    // Two buttons, so the delegate has to tell them apart by title, under this tag.
    auto* alert = new NormAlertView(QStringLiteral("提示"), QStringLiteral("%1设置失败，请稍后再试").arg(crbt), 900116,
                                    this, QStringLiteral("帮助"), QStringLiteral("是"));
    alert->show();
}

void PageBase::popBackToCrbtSettingOrigin()
{
    // The order of the tests decides where the user lands, as the first match ends the method. If
    // both RingListController and LibHomeController exist, the ring list wins.
    IRootPage* hub = IRootPage::_root();
    if (Global::isEditRingtoneState()) {
        // The state is changed before the pop, so the friend page finds the new value when it
        // comes back up.
        Global::setRingtoneSetState(5);
        if (IPush* stack = IPush::_push())
            stack->doPopToViewController_animated(hub->getFriendDetail(), true);
        return;
    }
    if (hub->isControllerExist(QStringLiteral("RingListController"))) {
        hub->popToRingList();
        return;
    }
    if (hub->isControllerExist(QStringLiteral("LibHomeController"))) {
        hub->popToLibHome();
        return;
    }
    if (hub->isControllerExist(QStringLiteral("ColorRingMainMgrController"))) {
        hub->gotoColorRingMgrView();
        return;
    }
    if (hub->isControllerExist(QStringLiteral("PageRingDIY"))) {
        // The DIY page is refreshed before the pages above it are popped, so it appears with its
        // new content.
        hub->refreshDIYController();
        if (auto* stack = dynamic_cast<PushBaseController*>(IPush::_push()))
            stack->doPopAllViewControllerAnimated(true);
        return;
    }
    if (hub->isControllerExist(QStringLiteral("ActivityDetailController"))) {
        hub->popToActivityDetail();
        return;
    }
    // Moves back only if it finds that page; on false the fallback is a single step back.
    if (hub->popToControllerBefore(QStringLiteral("ContactHomeController")))
        return;
    popBack();
}

void PageBase::doUploadCrbt()
{
    // A copy of the shared pointer, so the upload keeps this track even if the selection changes
    // while the call waits for the main thread.
    const TrackInfoPtr track = _curSelTrk;
    // Nothing selected, nothing to upload.
    if (!track)
        return;
    MainThread::runAndWait([track] { CrbtHooks::instance()->doUpload(track); });
}

void PageBase::trackChimLorup_action(const QString& label, const QString& action)
{
    // Compares the name of the page's actual class, since this method runs for many page types. A
    // subclass with its own meta-object would not match.
    const bool forOthers = QLatin1String(metaObject()->className()) == QLatin1String("ContactHomeController");
    Global::trackEvent_action_label(QStringLiteral("铃声设置_%1_%2_在线")
                                        .arg(Global::getCurrentSetupCategoryName(),
                                             forOthers ? QStringLiteral("为TA人") : QStringLiteral("为我")),
                                    action, label);
}

bool PageBase::isPhoneNumber(const QString& text)
{
    return Regex::matches(QStringLiteral("(\\d{11})"), text);
}

void PageBase::popBack()
{
    // The whole-view lock lies on the window, not on the page, so it would stay after the page has
    // left. It is lifted before the pop because unlockView() reads at once which page is asking.
    unlockView();
    if (IPush* stack = IPush::_push())
        stack->doPopViewControllerAnimated(true);
}

void PageBase::popHome()
{
    // Unlike popBack(), this lifts no lock; a caller that placed one has to unlock first.
    if (IPush* stack = IPush::_push())
        stack->doPopToRootViewControllerAnimated(true);
}

void PageBase::delayGotoInstallDebHome()
{
    // Touches are allowed again before leaving, or a page that had switched them off would stay
    // dead on return.
    view()->setUserInteractionEnabled(true);
    IRootPage::_root()->gotoInstallDebHome();
}

void PageBase::delayDoActionOnTarget()
{
    // Copied and cleared before the call, so the action can set a new _target and a second call
    // does not run the old one again.
    const Action action = _target;
    _target.clear();
    action();
}

void PageBase::delayCallbackOnAction()
{
    // A guarded target can only be called while it lives.
    delayDoActionOnTarget();
}
