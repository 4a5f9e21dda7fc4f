#pragma once

#include "core/CMDDelegate.h"
#include "platform/MainThread.h"
#include "shell/PageBase.h"

#include <QPointer>

class QPlainTextEdit;
namespace plat {
class Button;
class Label;
} // namespace plat

// The feedback form ("意见反馈"): a text of 1 to 140 characters without the
// special characters ^ , & % " ?, sent with the feedback command.
class FeedController : public PageBase, public CMDDelegate
{
    Q_OBJECT
public:
    static constexpr int kMaxLength = 140;
    static constexpr int kGoBackDelayMs = 1000;

    explicit FeedController(QObject* parent = nullptr);
    ~FeedController() override;

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;

    // What the form does with a text: the alert's message when it is refused
    // (empty when accepted), and the text to send.
    struct Check
    {
        QString refusal;
        QString text;
    };
    static Check checkText(const QString& typed);

    void doSubmit();
    void bgClick();
    void textViewDidChange();
    void back_Click();
    void delayGoBack();
    void CMDCallback_data_cmd(CMDHelper* request, const QVariant& data, const QString& cmd) override;

    QString text() const;
    void setText(const QString& text);

    QPlainTextEdit* txtContent = nullptr;
    plat::Button* btnSubmit = nullptr;
    plat::Label* lblPlaceHold = nullptr;

private:
    QPointer<CMDHelper> feedHelper;
    plat::DelayedCall _goBack;
};
