#include "ui/WebView.h"

#include <QGuiApplication>
#include <QQuickWindow>
#include <QResizeEvent>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <unistd.h>

namespace plat {

WebView::WebView(QWidget* parent, const QRectF& frame) : View(parent, frame)
{
    prepareEngine();
    engine_ = new QWebEngineView(this);
    engine_->setGeometry(rect());
    connect(engine_, &QWebEngineView::loadFinished, this, [this](bool ok) {
        // A superseded load ends too (not ok); only the current one reports.
        if (!loading_)
            return;
        loading_ = false;
        if (ok)
            emit finished();
        else
            emit failed();
    });
}

WebView::~WebView() = default;

void WebView::startLoad()
{
    if (loading_)
        engine_->stop();
    loading_ = true;
}

void WebView::loadHtml(const QString& html)
{
    // stop() of a running load reports its end synchronously; mark afterwards.
    engine_->stop();
    url_.clear();
    startLoad();
    engine_->setHtml(html, QUrl());
}

void WebView::loadUrl(const QUrl& url)
{
    engine_->stop();
    url_ = url;
    startLoad();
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
