#pragma once

#include <QString>
#include <QUrl>
#include <QVariant>
#include <functional>

class QWidget;

namespace plat {

// What WebView asks of the browser engine. The engine (Qt WebEngine and the
// Chromium it brings) lives in a module of its own, opened when the first web
// page is made, so that the program does not load it at start.
class WebEngine
{
public:
    virtual ~WebEngine() = default;
    virtual QWidget* widget() = 0;
    virtual void loadHtml(const QString& html) = 0;
    virtual void loadUrl(const QUrl& url) = 0;
    virtual void stop() = 0;
    virtual void pageText(const std::function<void(const QString&)>& callback) = 0;
    // Runs the script in the page's main frame; callback gets its result.
    virtual void runScript(const QString& script, const std::function<void(const QVariant&)>& callback) = 0;
    virtual void goBack() = 0;
    virtual void goForward() = 0;
    virtual void reload() = 0;
    virtual bool canGoBack() const = 0;
    virtual bool canGoForward() const = 0;
    // The address of the page shown (or being shown).
    virtual QUrl currentUrl() const = 0;

    // Called when a load starts, whoever started it (the page itself too).
    std::function<void()> loadStarted;
    // How a load ended: its page shown; the server's answer to a refused
    // request shown (an HTTP error status); or no page at all (the address
    // not reached), for which the engine shows nothing of its own.
    enum class LoadResult { Succeeded, Refused, NotReached };
    // Called at the end of each load the engine reports, with its address.
    std::function<void(LoadResult result, const QUrl& url)> loadEnded;
    // Asked before a frame navigates; false refuses the navigation.
    std::function<bool(const QUrl& url, bool isMainFrame)> acceptNavigation;

    // The engine in a new widget of parent; none when the module is missing.
    static WebEngine* create(QWidget* parent);
};

} // namespace plat
