#pragma once

#include <QString>
#include <QUrl>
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

    // Called at the end of each load the engine reports: true when it succeeded.
    std::function<void(bool succeeded)> loadEnded;

    // The engine in a new widget of parent; none when the module is missing.
    static WebEngine* create(QWidget* parent);
};

} // namespace plat
