/*
 * Runs a countdown on a step's button, one tick a second, and picks the button's title from the
 * step type and a stored flag. start() goes through stop(), which restores the full count, and
 * makes the first tick itself before the timer takes over. pause() drops the timer but keeps the
 * count and the started flag, from which resume() carries on.
 */
#include "crbt/pages/TimerItem.h"

#include "core/Global.h"
#include "crbt/pages/PaymentController.h"
#include "platform/ui/Button.h"

namespace {

// Code steps title the get-code button; agreement steps their route button.
bool isCodeStep(int wizardType)
{
    return wizardType == 4 || wizardType == 6;
}

} // namespace

TimerItem::TimerItem(QObject* parent) : QObject(parent) {}

TimerItem::~TimerItem()
{
    m_timer.cancel();
}

bool TimerItem::wasRequested(int wizardType)
{
    return Global::getValueOnUserDefaultKeyWith(QString::number(wizardType)).toString() == QLatin1String("1");
}

QString TimerItem::idleTitle() const
{
    if (isCodeStep(wizardType))
        return QStringLiteral("获取验证码");
    return wasRequested(wizardType) ? QStringLiteral("重新开通") : QStringLiteral("开通");
}

void TimerItem::schedule()
{
    m_timer.cancel();
    m_timer = plat::MainThread::callEvery(this, 1000, [this] { timerEnable(); });
}

void TimerItem::start()
{
    stop();
    started = true;
    timerEnable();
    // A maxCount below 1 ends the run within the first tick, and then no timer may be set.
    if (started)
        schedule();
}

void TimerItem::timerEnable()
{
    // currentCount is the next number to show, one less than the one on the button. With maxCount
    // 60, 60 appears at once, 1 after 59 seconds, and the tick after that finds 0 and ends the
    // run.
    if (currentCount < 1) {
        stop();
        if (btnGetCode) {
            btnGetCode->setEnabled(true);
            // Has to come after stop(), which has just put the idle title on the button.
            if (isCodeStep(wizardType))
                btnGetCode->setTitle(QStringLiteral("再次获取"));
        }
    } else {
        showSeconds(currentCount);
        --currentCount;
    }
    if (paymentController)
        paymentController->refreshGetCodeState();
}

void TimerItem::showSeconds(int seconds)
{
    if (!btnGetCode)
        return;
    btnGetCode->setEnabled(false);
    QString title;
    if (isCodeStep(wizardType))
        title = QStringLiteral("再次获取（%1秒）");
    else if (wasRequested(wizardType))
        title = QStringLiteral("重新开通（%1秒）");
    else
        title = QStringLiteral("开通（%1秒）");
    btnGetCode->setTitle(title.arg(seconds));
}

void TimerItem::stop()
{
    if (btnGetCode) {
        btnGetCode->setEnabled(true);
        btnGetCode->setTitle(idleTitle());
    }
    started = false;
    m_timer.cancel();
    currentCount = maxCount;
    if (paymentController)
        paymentController->refreshGetCodeState();
}

void TimerItem::pause()
{
    m_timer.cancel();
}

void TimerItem::resume()
{
    if (started && m_timer.isPending()) {
        // Already ticking (a step filled again): the second shown stays, none is skipped.
        showSeconds(currentCount + 1);
        return;
    }
    // After a pause the next number shows at once, e.g. 44 if the button read 45; the time spent
    // paused isn't counted.
    if (started) {
        m_timer.cancel();
        timerEnable();
        if (started)
            schedule();
        return;
    }
    if (btnGetCode) {
        btnGetCode->setEnabled(true);
        btnGetCode->setTitle(idleTitle());
    }
}
