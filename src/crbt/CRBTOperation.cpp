/*
 * Carries one operation from its start to a final state and posts its progress through
 * CRBTManager. startRun() and start() post StateStarting, move on to StateRunning and call main(),
 * where subclasses send their first command. The static readers take fields out of reply maps and
 * fall back to empty or 0.
 */
#include "crbt/CRBTOperation.h"

#include "core/RecordValue.h"
#include "crbt/CRBTManager.h"

#include <QEventLoop>
#include <QTimer>

CRBTOperation::CRBTOperation(const QString& name)
    : m_operationName(name)
{
}

CRBTOperation::~CRBTOperation() = default;

QString CRBTOperation::resultMsg() const
{
    std::lock_guard lock(m_msgLock);
    return m_resultMsg;
}

void CRBTOperation::setResultMsg(const QString& msg)
{
    std::lock_guard lock(m_msgLock);
    m_resultMsg = msg;
}

bool CRBTOperation::isFinished() const
{
    const int s = m_state;
    return s == StateSucceeded || s == StateCancelled || s == StateFailed;
}

void CRBTOperation::startRun()
{
    setState(StateStarting);
    notify();
    setState(StateRunning);
    main();
}

void CRBTOperation::start()
{
    {
        // notify() takes this lock again, hence the recursive mutex. A cancel from another thread
        // waits until StateRunning is set, so these states cannot overwrite StateCancelled.
        std::lock_guard lock(m_postLock);
        if (m_cancelled)
            return;
        setState(StateStarting);
        notify();
        setState(StateRunning);
    }
    // A cancel may land between the unlock and this test. main() runs outside the lock, so it does
    // not hold up cancel().
    if (!m_cancelled)
        main();
}

void CRBTOperation::main() {}

bool CRBTOperation::markCancelled()
{
    std::lock_guard lock(m_postLock);
    if (m_cancelled)
        return false;
    m_cancelled = true;
    setState(StateCancelled);
    continueMainProc();
    return true;
}

void CRBTOperation::cancel()
{
    markCancelled();
}

void CRBTOperation::notify()
{
    std::lock_guard lock(m_postLock);
    if (m_cancelled && m_state != StateCancelled)
        return;
    CRBTManager::instance()->notifyWithOperaiton(shared_from_this());
}

QString CRBTOperation::msgOfCmdData(const QVariant& data)
{
    if (data.typeId() != QMetaType::QVariantMap)
        return QString();
    return RecordValue::toText(data.toMap().value(QStringLiteral("msg"))).value_or(QString());
}

int CRBTOperation::codeOfCmdData(const QVariant& data)
{
    if (data.typeId() != QMetaType::QVariantMap)
        return 0;
    return RecordValue::toInt32(data.toMap().value(QStringLiteral("code"))).value_or(0);
}

std::optional<QVariantMap> CRBTOperation::dataOfCmdData(const QVariant& data)
{
    if (data.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    const QVariant inner = data.toMap().value(QStringLiteral("data"));
    if (inner.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    return inner.toMap();
}

// The flag is read only between slices, so the wait can outlast continueMainProc() by about 100
// ms. Nothing sets the flag back to true: later waits return at once.
void CRBTOperation::suspendMainProc()
{
    while (m_keepRunning) {
        QEventLoop slice;
        QTimer::singleShot(100, &slice, &QEventLoop::quit);
        slice.exec();
    }
}

void CRBTOperation::continueMainProc()
{
    m_keepRunning = false;
}
