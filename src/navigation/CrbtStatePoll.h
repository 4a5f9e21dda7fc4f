#pragma once

#include "platform/MainThread.h"

#include <QObject>
#include <functional>

// Asks every 20 s whether the carrier has opened the user's ring-back tone
// service, at most 60 times between two stops, while the service-opening
// wizard waits for it. The hub owns one; it is the state query's delegate
// and hands its answers to Callback_SearchCrbtStateFinished_isDiy.
class CrbtStatePoll : public QObject
{
    Q_OBJECT
public:
    static constexpr int kIntervalMs = 20000;
    static constexpr int kMaxTicks = 60;

    explicit CrbtStatePoll(QObject* parent = nullptr);

    // UserCrbtSearch: make the hub its delegate and send the query; clear
    // the delegate and cancel the query.
    std::function<void()> sendQuery;
    std::function<void()> cancelQuery;
    // PaymentController::refreshCrbtOpenState when the wizard exists.
    std::function<void()> refreshWizard;

    // A start keeps the ticks already counted.
    void doStartTimerOnSearchCrbt();
    void doStopTimerOnSearchCrbt();
    void timerSearchCrbtState();
    void Callback_SearchCrbtStateFinished_isDiy(bool isCrbt, bool isDiy);

    bool isRunning() const { return _timerSearchCrbt.isPending(); }
    int ticks() const { return m_ticks; }

private:
    plat::DelayedCall _timerSearchCrbt;
    int m_ticks = 0;
};
