#include "shell/PageShellHooks.h"

#include "platform/Delivery.h"
#include "platform/MainThread.h"
#include "platform/ui/Button.h"
#include "shell/NormAlertView.h"
#include "shell/PageBase.h"

#include <QCoreApplication>

namespace {

// Hands an alert's answer, or its ending, to a callable; lives as long as its alert.
class AnswerRelay : public QObject, public NormAlertViewDelegate
{
public:
    AnswerRelay(QObject* parent, std::function<void(const QString&, int)> answer, std::function<void(int)> ended)
        : QObject(parent), answer_(std::move(answer)), ended_(std::move(ended))
    {
    }
    void normAlertView_clickedButtonWithTitle_tag(NormAlertView*, const QString& title, int tag) override
    {
        if (answer_)
            answer_(title, tag);
    }
    void normAlertViewEnded(NormAlertView*, int tag) override
    {
        if (ended_)
            ended_(tag);
    }

private:
    std::function<void(const QString&, int)> answer_;
    std::function<void(int)> ended_;
};

void showAlert(const QString& title, const QString& message, const QStringList& buttons, int tag,
               std::function<void(const QString&, int)> answer, std::function<void(int)> ended = {})
{
    // Two titles: cancel then confirm; one: the single button.
    const QString cancel = buttons.size() >= 2 ? buttons.at(0) : QString();
    const QString confirm = buttons.size() >= 2 ? buttons.at(1) : buttons.value(0, QStringLiteral("知道了"));
    auto* relay = new AnswerRelay(nullptr, std::move(answer), std::move(ended));
    auto* alert = new NormAlertView(title, message, tag, relay, relay, cancel, confirm);
    relay->setParent(alert);
    alert->show();
}

} // namespace

void PageShellHooks::showLoading_noticeDetail_autoHidde(bool spinner, const QString& text, bool autoHide)
{
    PageBase::showLoading_noticeDetail_autoHidde(spinner, text, autoHide);
}

void PageShellHooks::hiddeLoad_anyway()
{
    PageBase::hiddeLoad_anyway();
}

void PageShellHooks::unlockView()
{
    PageBase::unlockView();
}

void PageShellHooks::showNormAlert(const QString& title, const QString& message, const QStringList& buttons, int tag,
                                   std::function<void(const QString&, int)> answer, std::function<void(int)> ended)
{
    const int endings = VJDialog::endings();
    // Shown as the step that asks: a page under another page raises none.
    const plat::Delivery::Answer asker = plat::Delivery::answerTo(nullptr);
    plat::MainThread::post(QCoreApplication::instance(), [=] {
        // Asked for before what was open was ended from outside: it belongs
        // to what ended, never shows, and its owner is told so.
        if (VJDialog::endings() != endings) {
            if (ended)
                ended(tag);
            return;
        }
        asker([&] { showAlert(title, message, buttons, tag, answer, ended); });
    });
}

void PageShellHooks::showSystemAlert(const QString& title, const QString& message, const QStringList& buttons)
{
    // The program's own alert stands in for the system's; without buttons it
    // stays until the process ends, as the system's would.
    plat::MainThread::post(QCoreApplication::instance(), [=] {
        if (buttons.isEmpty()) {
            auto* alert = new NormAlertView(title, message, 0, nullptr, nullptr, QString(), QString());
            if (alert->btnOnly)
                alert->btnOnly->hide();
            alert->show();
        } else {
            showAlert(title, message, buttons, 0, {});
        }
    });
}
