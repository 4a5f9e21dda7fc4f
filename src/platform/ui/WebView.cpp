#include "ui/WebView.h"

#include <QGuiApplication>
#include <QQuickWindow>
#include <QResizeEvent>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <unistd.h>

namespace plat {

WebView::WebView(QWidget* parent, const QRectF& frame) : View(parent, frame)
{
    prepareEngine();
    engine_ = new QWebEngineView(this);
    engine_->setGeometry(rect());
    connect(engine_->page(), &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo& info) {
        // A load that a newer one superseded ends as stopped: it reports nothing.
        if (!loading_)
            return;
        if (info.status() == QWebEngineLoadingInfo::LoadSucceededStatus) {
            loading_ = false;
            emit finished();
        } else if (info.status() == QWebEngineLoadingInfo::LoadFailedStatus) {
            loading_ = false;
            emit failed();
        }
    });
}

WebView::~WebView() = default;

void WebView::loadHtml(const QString& html)
{
    url_.clear();
    loading_ = true;
    engine_->setHtml(html, QUrl());
}

void WebView::loadUrl(const QUrl& url)
{
    url_ = url;
    loading_ = true;
    engine_->load(url);
}

void WebView::stop()
{
    loading_ = false;
    engine_->stop();
}

void WebView::pageText(const std::function<void(const QString&)>& callback) const
{
    engine_->page()->toPlainText([callback](const QString& text) { callback(text); });
}

void WebView::resizeEvent(QResizeEvent* event)
{
    View::resizeEvent(event);
    engine_->setGeometry(rect());
}

void WebView::prepareEngine()
{
    static bool prepared = false;
    if (prepared)
        return;
    prepared = true;
    // Chromium refuses to start its sandbox as root; everyone else keeps it.
    // The engine reads this when the first view is made.
    if (::geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // Offscreen there is no GL context: the engine's pages are then drawn in
    // software, so that they show (and can be grabbed) at all.
    if (QGuiApplication::platformName() == QLatin1String("offscreen") && qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"))
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
}

} // namespace plat
