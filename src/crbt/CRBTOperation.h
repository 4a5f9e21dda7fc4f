#pragma once

#include "core/CMDDelegate.h"

#include <QMetaType>
#include <QObject>
#include <QString>
#include <QVariant>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>

// One server operation on the user's ring-back tones, run by CRBTManager.
// Every state change that matters is posted as the event named after the
// operation, with the operation under "kCRBTKeyOperation".
class CRBTOperation : public QObject, public CMDDelegate, public std::enable_shared_from_this<CRBTOperation>
{
    Q_OBJECT

public:
    enum State { StateNew = 0, StateStarting = 1, StateRunning = 2, StateSucceeded = 3, StateCancelled = 4, StateFailed = 5 };

    static inline const QString kNoName = QStringLiteral("NONE");

    ~CRBTOperation() override;

    QString operationName() const { return m_operationName; }
    int state() const { return m_state; }
    QString resultMsg() const;
    int resultCode() const { return m_resultCode; }
    bool isCancelled() const { return m_cancelled; }
    bool isFinished() const;

    // State 1 (posted), state 2, then main() on the calling thread.
    void startRun();
    // The same from the delete queue's worker; an operation cancelled while it
    // waited there posts nothing and does not run.
    void start();
    // Sends the first command.
    virtual void main();
    // State 4; subclasses also cancel their commands. Safe from any thread.
    virtual void cancel();

    static QString msgOfCmdData(const QVariant& data);
    static int codeOfCmdData(const QVariant& data);
    // The reply's "data" when the reply and it are objects.
    static std::optional<QVariantMap> dataOfCmdData(const QVariant& data);

    // Runs the current thread's events in 0.1 s slices until the wait ends.
    void suspendMainProc();
    void continueMainProc();

protected:
    explicit CRBTOperation(const QString& name);

    void setState(int state) { m_state = state; }
    void setResultMsg(const QString& msg);
    void setResultCode(int code) { m_resultCode = code; }
    // Posts the current state through the manager; nothing once cancelled,
    // unless the post is the cancel itself.
    void notify();
    // Marks the cancel; false when it was cancelled already.
    bool markCancelled();

private:
    QString m_operationName;
    std::atomic<int> m_state{StateNew};
    std::atomic<int> m_resultCode{0};
    mutable std::mutex m_msgLock;
    QString m_resultMsg;
    std::atomic<bool> m_keepRunning{true};
    std::atomic<bool> m_cancelled{false};
    // Held while posting, so that a cancel from another thread either comes
    // before a post (which is then dropped) or after it.
    std::recursive_mutex m_postLock;
};

using CRBTOperationPtr = std::shared_ptr<CRBTOperation>;
Q_DECLARE_METATYPE(CRBTOperationPtr)
