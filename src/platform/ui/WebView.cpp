/*
 * Shows web pages through a browser engine and reports each load as started, finished or failed.
 * loading_ ties the calls together: a load sets it, and its end or stop() clears it, so an end
 * that comes while it is clear is dropped. An address that was not reached is kept in unreached_
 * and covered by a notice with a retry button. Without an engine the view still works, but its
 * loads fail.
 */
#include "platform/ui/WebView.h"

#include "platform/ui/Button.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/Label.h"
#include "platform/ui/WebEngine.h"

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
    // The base constructor set the size before there was an engine, so its widget gets the size
    // here.
    engine_->widget()->setGeometry(rect());
    engine_->loadStarted = [this] {
        // Set here as well as in the load calls, because a page can start a load itself.
        loading_ = true;
        unreached_.clear();
        if (notice_)
            notice_->setHidden(true);
        emit started();
    };
    engine_->loadEnded = [this](WebEngine::LoadResult result, const QUrl& url) {
        // A load that a newer one superseded ends as stopped: it reports nothing.
        if (!loading_)
            return;
        // Cleared before any signal goes out, so a slot may start a new load without its flag
        // being wiped.
        loading_ = false;
        if (result == WebEngine::LoadResult::Succeeded) {
            emit finished();
            return;
        }
        // For a refused request the server's own answer stays visible, so there is no notice, but
        // the load still counts as failed.
        if (result == WebEngine::LoadResult::NotReached)
            showNotice(url);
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
    // currentUrl() answers with this when there is no engine.
    url_ = url;
    loading_ = true;
    if (engine_)
        engine_->loadUrl(url);
    else
        failLater();
}

void WebView::stop()
{
    // Cleared first, so that an end reported during the engine's stop is dropped. A failure still
    // queued by failLater() is dropped too.
    loading_ = false;
    if (engine_)
        engine_->stop();
}

void WebView::pageText(const std::function<void(const QString&)>& callback) const
{
    // The callback must be set, as it is called unchecked. Without an engine it runs at once with
    // an empty text, whereas runScript() then never calls its own.
    if (engine_)
        engine_->pageText(callback);
    else
        callback(QString());
}

void WebView::runScript(const QString& script, const std::function<void(const QVariant&)>& callback)
{
    if (!engine_)
        return;
    // The result can arrive after this view is gone; the callback is then skipped.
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
    // The engine keeps no entry for an address it did not reach.
    if (unreached_.isValid())
        loadUrl(unreached_);
    else if (engine_)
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
    // The engine's widget is in no layout, so it has to follow the size by hand.
    if (engine_)
        engine_->widget()->setGeometry(rect());
    layOutNotice();
}

void WebView::showNotice(const QUrl& unreached)
{
    unreached_ = unreached;
    // Built at the first unreached address, then only hidden and shown again.
    if (!notice_) {
        notice_ = new View(this);
        notice_->setBackgroundColor(Qt::white);
        auto makeLabel = [this](const QString& text, const QFont& font, const QColor& color) {
            auto* label = new Label(notice_);
            label->setText(text);
            label->setFont(font);
            label->setTextColor(color);
            label->setAlignment(Qt::AlignHCenter);
            return label;
        };
        noticeTitle_ = makeLabel(kNoticeTitle, Fonts::bold(16), QColor(80, 80, 80));
        noticeDetail_ = makeLabel(kNoticeDetail, Fonts::system(13), QColor(140, 140, 140));
        retry_ = new Button(notice_);
        retry_->setTitle(kRetry);
        retry_->setFont(Fonts::system(15));
        retry_->setTitleColor(Qt::white);
        retry_->setBackgroundColor(QColor(0, 150, 220));
        retry_->setCornerRadius(5);
        connect(retry_, &Button::tapped, this, &WebView::reload);
    }
    layOutNotice();
    // The engine's widget is a sibling, and the notice has to lie above it.
    notice_->raise();
    notice_->setHidden(false);
}

void WebView::layOutNotice()
{
    if (!notice_)
        return;
    const qreal w = width();
    notice_->setFrame(QRectF(0, 0, w, height()));
    // The block (title, detail, button: 96 points) a little above the middle.
    const qreal top = qMax<qreal>(10, (height() - 96) / 2 - 30);
    // In a height of 480 the top is 192 - 30 = 162, the detail starts at 190 and the button at
    // 224, ending at 258. In a low view the top stays at 10.
    noticeTitle_->setFrame(QRectF(0, top, w, 22));
    noticeDetail_->setFrame(QRectF(0, top + 28, w, 18));
    retry_->setFrame(QRectF((w - 100) / 2, top + 62, 100, 34));
}

void WebView::failLater()
{
    // Queued, so the caller of a load hears of the failure only after the call has returned. Two
    // loads in a row queue two calls, but the first clears loading_ and failed() goes out once.
    QMetaObject::invokeMethod(this, [this] {
        if (!loading_)
            return;
        loading_ = false;
        emit failed();
    }, Qt::QueuedConnection);
}

} // namespace plat
