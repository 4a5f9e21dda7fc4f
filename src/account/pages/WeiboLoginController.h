#pragma once

#include "shell/PageBase.h"

#include <QPointer>
#include <functional>

namespace plat {
class WebView;
}

// The microblog authorisation page: the service's own pages in a web view.
// The code the service shows once the user allows the program is read from
// the page's text (the first run of exactly six digits followed by another
// character); the page then asks for the user, keeps the screen name and
// tells its caller "1" (bound) or "0". A cancel on the service's page
// (an address carrying "cancel=") is not loaded and counts as refused.
class WeiboLoginController : public PageBase
{
    Q_OBJECT
public:
    using Report = std::function<void(const QString& bound)>;

    explicit WeiboLoginController(QObject* parent = nullptr);

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;

    // The caller told when the page closes after an authorisation.
    void bindData_action(QObject* target, Report action);
    void onBackClick();

    // The verification code in a page's text; empty when there is none.
    static QString verifierIn(const QString& text);

    plat::WebView* webView = nullptr;

private:
    void onLoaded();
    void onResult(const QVariant& first);
    void onUser(const QVariant& user);
    void leave(const QString& bound);

    QPointer<QObject> _target;
    Report _action;
    bool _waitingForUser = false;
    bool _codeTaken = false;
};
