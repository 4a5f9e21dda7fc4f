#pragma once

#include "platform/ui/View.h"

#include <QString>
#include <QUrl>
#include <QVariant>
#include <functional>
#include <memory>


namespace plat {

class Button;
class Label;
class WebEngine;

// A web page in a view, on Qt WebEngine. It loads HTML text (without a base
// address) or an address and reports the end of each load once: finished or
// failed. A newer load supersedes an older one, which then reports nothing.
//
//   auto* web = new plat::WebView(parent, QRectF(0, 0, 320, 400));
//   QObject::connect(web, &plat::WebView::finished, page, [] { ... });
//   web->loadHtml(QStringLiteral("<p>规则</p>"));
//
// An address that cannot be reached shows the program's notice with a
// retry over the view ("网页加载失败"), never the engine's own error page; a
// server's answer to a refused request (an HTTP error status) is shown as
// the server wrote it. Both report failed().
//
// The engine's sandbox cannot run as root; it is turned off only then.
class WebView : public View
{
    Q_OBJECT
public:
    WebView(QWidget* parent, const QRectF& frame);
    ~WebView() override;

    void loadHtml(const QString& html);
    void loadUrl(const QUrl& url);
    void stop();
    bool isLoading() const { return loading_; }
    // The address of the last load (empty for HTML text).
    QUrl url() const { return url_; }
    // The page's visible text, asked from the engine; callback gets it later.
    void pageText(const std::function<void(const QString&)>& callback) const;
    // Runs a script in the page; callback (when given) gets its result later,
    // unless the view is gone by then. Without the engine it gets nothing.
    void runScript(const QString& script, const std::function<void(const QVariant&)>& callback = {});
    void goBack();
    void goForward();
    // Loads the page again; after an address not reached, that address.
    void reload();
    bool canGoBack() const;
    bool canGoForward() const;
    // The address the page shows now (the page may have moved on by itself).
    QUrl currentUrl() const;
    // Asked before the page or one of its frames navigates; false refuses
    // the navigation.
    void setNavigationFilter(std::function<bool(const QUrl& url, bool isMainFrame)> filter);
    // The notice over an address not reached (null until the first one),
    // and its retry button.
    View* failureNotice() const { return notice_; }
    Button* retryButton() const { return retry_; }

    static inline const QString kNoticeTitle = QStringLiteral("网页加载失败");
    static inline const QString kNoticeDetail = QStringLiteral("请检查网络连接后重试");
    static inline const QString kRetry = QStringLiteral("重试");

signals:
    // A load began, also one the page started itself (a link, back, forward).
    void started();
    void finished();
    void failed();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // Without the engine's module every load fails.
    void failLater();
    void showNotice(const QUrl& unreached);
    void layOutNotice();

    std::unique_ptr<WebEngine> engine_;
    QUrl url_;
    bool loading_ = false;
    // The address not reached that the notice stands for.
    QUrl unreached_;
    View* notice_ = nullptr;
    Label* noticeTitle_ = nullptr;
    Label* noticeDetail_ = nullptr;
    Button* retry_ = nullptr;
};

} // namespace plat
