#include "ui/WebView.h"

#include "ui/WebEngine.h"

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
