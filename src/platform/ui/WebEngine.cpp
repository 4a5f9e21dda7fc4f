#include "ui/WebEngine.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibrary>

namespace plat {

WebEngine* WebEngine::create(QWidget* parent)
{
    using Create = WebEngine* (*)(QWidget*);
    static const Create create = [] () -> Create {
        const QString name = QFileInfo(QStringLiteral(RC_WEB_MODULE_PATH)).fileName();
        const QString beside = QCoreApplication::applicationDirPath() + u'/' + name;
        for (const QString& path : {beside, QStringLiteral(RC_WEB_MODULE_PATH)}) {
            QLibrary library(path);
            library.setLoadHints(QLibrary::PreventUnloadHint);
            if (!library.load())
                continue;
            if (auto fn = reinterpret_cast<Create>(library.resolve("rc_web_engine_create")))
                return fn;
        }
        qWarning("the web engine's module is missing (%s): web pages stay empty", qPrintable(name));
        return nullptr;
    }();
    return create ? create(parent) : nullptr;
}

} // namespace plat
