/*
 * Polls for the opening of the ring-back tone service. A repeating timer counts ticks and sends a
 * query on each, until an answer reports the service open or the tick limit is reached. Both ends
 * pass through the stop method, which cancels the query and clears the count.
 */
#include "navigation/CrbtStatePoll.h"

#include "core/Global.h"
#include "core/UserInfo.h"
#include "platform/ui/ViewController.h"
#include "shell/IPush.h"
#include "shell/PageBase.h"

namespace {

bool wizardOnTop()
{
    IPush* stack = IPush::_push();
    plat::ViewController* top = stack ? stack->currentController() : nullptr;
    return top && QLatin1String(top->metaObject()->className()) == QLatin1String("PaymentController");
}

} // namespace

CrbtStatePoll::CrbtStatePoll(QObject* parent)
    : QObject(parent)
{
}

void CrbtStatePoll::doStartTimerOnSearchCrbt()
{
    if (m_ticks >= kMaxTicks) {
        doStopTimerOnSearchCrbt();
        return;
    }
    _timerSearchCrbt.cancel();
    _timerSearchCrbt = plat::MainThread::callEvery(this, kIntervalMs, [this] { timerSearchCrbtState(); });
}

void CrbtStatePoll::doStopTimerOnSearchCrbt()
{
    m_ticks = 0;
    if (cancelQuery)
        cancelQuery();
    _timerSearchCrbt.cancel();
}

void CrbtStatePoll::timerSearchCrbtState()
{
    // The limit is tested before counting: ticks 1 to 60 send queries, and the next firing stops
    // the poll and refreshes the wizard.
    if (m_ticks >= kMaxTicks) {
        doStopTimerOnSearchCrbt();
        if (refreshWizard)
            refreshWizard();
        return;
    }
    ++m_ticks;
    if (sendQuery)
        sendQuery();
}

void CrbtStatePoll::Callback_SearchCrbtStateFinished_isDiy(bool isCrbt, bool isDiy)
{
    const std::shared_ptr<UserInfo> user = Global::getUserInfo();
    // The stored flag makes the alert appear once; later positive answers skip this branch but
    // still stop the timer below.
    if (isCrbt && user && !user->iscrbt()) {
        user->setIscrbt(true);
        const QString service = QStringLiteral("彩铃");
        const QString message = wizardOnTop()
            ? QStringLiteral("%1功能已开通成功，请点击下一步").arg(service)
            : QStringLiteral("%1功能已开通成功，现在可以随心设置%2了").arg(service, service);
        PageBase::showNormAlert_message_btnTitle(QStringLiteral("提示"), message, QString());
        if (refreshWizard)
            refreshWizard();
    } else if (isDiy && user && !user->isdiy()) {
        user->setIsdiy(true);
    }
    if (isCrbt)
        doStopTimerOnSearchCrbt();
}
