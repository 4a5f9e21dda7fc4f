#include "ui/WebView.h"

#include "ui/WebEngine.h"

#include <QPointer>
#include <QResizeEvent>
#include <QWidget>

namespace plat {

WebView::WebView(QWidget* parent, const QRectF& frame)
    : View(parent, frame)
    , engine_(WebEngine::create(this))
{
    if (!engine_)
        return;
    engine_->widget()->setGeometry(rect());
    engine_->loadStarted = [this] {
        loading_ = true;
        emit started();
    };
    engine_->loadEnded = [this](bool succeeded) {
        // A load that a newer one superseded ends as stopped: it reports nothing.
        if (!loading_)
            return;
        loading_ = false;
        if (succeeded)
            emit finished();
        else
            emit failed();
    };
}

WebView::~WebView() = default;

void WebView::loadHtml(const QString& html)
{
    url_.clear();
    loading_ = true;
    if (engine_)
        engine_->loadHtml(html);
    else
        failLater();
}

void WebView::loadUrl(const QUrl& url)
{
    url_ = url;
    loading_ = true;
    if (engine_)
        engine_->loadUrl(url);
    else
        failLater();
}

void WebView::stop()
{
    loading_ = false;
    if (engine_)
        engine_->stop();
}

void WebView::pageText(const std::function<void(const QString&)>& callback) const
{
    if (engine_)
        engine_->pageText(callback);
    else
        callback(QString());
}

void WebView::runScript(const QString& script, const std::function<void(const QVariant&)>& callback)
{
    if (!engine_)
        return;
    const QPointer<WebView> self(this);
    engine_->runScript(script, [self, callback](const QVariant& result) {
        if (self && callback)
            callback(result);
    });
}

void WebView::goBack()
{
    if (engine_)
        engine_->goBack();
}

void WebView::goForward()
{
    if (engine_)
        engine_->goForward();
}

void WebView::reload()
{
    if (engine_)
        engine_->reload();
}

bool WebView::canGoBack() const
{
    return engine_ && engine_->canGoBack();
}

bool WebView::canGoForward() const
{
    return engine_ && engine_->canGoForward();
}

QUrl WebView::currentUrl() const
{
    return engine_ ? engine_->currentUrl() : url_;
}

void WebView::setNavigationFilter(std::function<bool(const QUrl& url, bool isMainFrame)> filter)
{
    if (engine_)
        engine_->acceptNavigation = std::move(filter);
}

void WebView::resizeEvent(QResizeEvent* event)
{
    View::resizeEvent(event);
    if (engine_)
        engine_->widget()->setGeometry(rect());
}

void WebView::failLater()
{
    QMetaObject::invokeMethod(this, [this] {
        if (!loading_)
            return;
        loading_ = false;
        emit failed();
    }, Qt::QueuedConnection);
}

} // namespace plat
