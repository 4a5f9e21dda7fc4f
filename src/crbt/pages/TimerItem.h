#pragma once

#include "platform/MainThread.h"

#include <QObject>
#include <QPointer>

class PaymentController;
namespace plat {
class Button;
}

// One 60 s countdown of the service-opening wizard: it titles its step's
// button with the seconds left and keeps it disabled until they run out.
class TimerItem : public QObject
{
    Q_OBJECT
public:
    explicit TimerItem(QObject* parent = nullptr);
    ~TimerItem() override;

    int maxCount = 60;
    int currentCount = 60;
    bool started = false;
    QPointer<plat::Button> btnGetCode;
    int wizardType = 0;
    bool hasBindTel = false;
    QPointer<PaymentController> paymentController;

    void start();
    void timerEnable();
    void stop();
    void pause();
    void resume();
    bool isTicking() const { return m_timer.isPending(); }

    // The button's title when no countdown runs.
    QString idleTitle() const;
    // Whether the step type's route was asked for once ("重新开通").
    static bool wasRequested(int wizardType);

private:
    void schedule();
    void showSeconds(int seconds);

    plat::DelayedCall m_timer;
};
