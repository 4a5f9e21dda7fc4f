// The browser engine behind WebView, built as a module (see WebEngine.h).
#include "platform/ui/WebEngine.h"

#include <QQuickWindow>
#include <QWebEngineHistory>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <unistd.h>

namespace {

void prepareEngine()
{
    static bool prepared = false;
    if (prepared)
        return;
    prepared = true;
    // Chromium refuses to start its sandbox as root; everyone else keeps it.
    // The engine reads this when the first view is made.
    if (::geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // The pages are drawn in software: offscreen there is no GL at all, and
    // on a display a GL view would make Qt load a GL driver (tens of
    // megabytes and its threads) and give the top-level window a GL surface.
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"))
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
}

// The schemes a page is loaded from. Any other address is never loaded.
bool isPageScheme(const QUrl& url)
{
    static const QStringList pageSchemes{QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("about"),
                                         QStringLiteral("data"), QStringLiteral("blob")};
    return pageSchemes.contains(url.scheme().toLower());
}

// A page that asks its engine before a frame navigates.
class GuardedPage : public QWebEnginePage
{
public:
    GuardedPage(QObject* parent, plat::WebEngine* engine) : QWebEnginePage(parent), engine_(engine) {}

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override
    {
        if (engine_->acceptNavigation && !engine_->acceptNavigation(url, isMainFrame))
            return false;
        // Any other scheme would be handed to the desktop: a page never opens
        // an outside application.
        if (!isPageScheme(url))
            return false;
        return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
    }

private:
    plat::WebEngine* engine_;
};

class QtWebEngine : public plat::WebEngine
{
public:
    explicit QtWebEngine(QWidget* parent)
    {
        prepareEngine();
        view_ = new QWebEngineView(parent);
        page_ = new GuardedPage(nullptr, this);
        view_->setPage(page_);
        // Addresses of other schemes (a page's script bridge) reach the
        // navigation filter too, also without a tap.
        page_->settings()->setUnknownUrlSchemePolicy(QWebEngineSettings::AllowAllUnknownUrlSchemes);
        // An address not reached shows the program's own notice (WebView),
        // never the engine's English error page.
        page_->settings()->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
        QObject::connect(page_, &QWebEnginePage::loadingChanged, view_, [this](const QWebEngineLoadingInfo& info) {
            // The engine starts and stops an address of another scheme (a
            // page's script bridge) like a load; it is refused, so no load.
            if (!isPageScheme(info.url()))
                return;
            if (info.status() == QWebEngineLoadingInfo::LoadStartedStatus) {
                if (loadStarted)
                    loadStarted();
                return;
            }
            if (!loadEnded)
                return;
            if (info.status() == QWebEngineLoadingInfo::LoadSucceededStatus)
                loadEnded(LoadResult::Succeeded, info.url());
            else if (info.status() == QWebEngineLoadingInfo::LoadFailedStatus)
                loadEnded(info.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain ? LoadResult::Refused
                                                                                             : LoadResult::NotReached,
                          info.url());
        });
    }

    // The page goes before its view: as the view's child it died inside the
    // view's destruction, which crashed after a tapped link and moves
    // through the history. Nothing it reports while it goes reaches the
    // WebView that is going.
    ~QtWebEngine() override
    {
        loadStarted = nullptr;
        loadEnded = nullptr;
        acceptNavigation = nullptr;
        delete page_;
        delete view_;
    }

    QWidget* widget() override { return view_; }
    void loadHtml(const QString& html) override { view_->setHtml(html, QUrl()); }
    void loadUrl(const QUrl& url) override { view_->load(url); }
    void stop() override { view_->stop(); }
    void pageText(const std::function<void(const QString&)>& callback) override
    {
        page_->toPlainText([callback](const QString& text) { callback(text); });
    }
    void runScript(const QString& script, const std::function<void(const QVariant&)>& callback) override
    {
        page_->runJavaScript(script, [callback](const QVariant& result) {
            if (callback)
                callback(result);
        });
    }
    void goBack() override { view_->back(); }
    void goForward() override { view_->forward(); }
    void reload() override { view_->reload(); }
    bool canGoBack() const override { return view_->history()->canGoBack(); }
    bool canGoForward() const override { return view_->history()->canGoForward(); }
    QUrl currentUrl() const override { return view_->url(); }

private:
    QWebEngineView* view_;
    GuardedPage* page_;
};

} // namespace

extern "C" Q_DECL_EXPORT plat::WebEngine* rc_web_engine_create(QWidget* parent)
{
    return new QtWebEngine(parent);
}
