#include "ui/WebEngine.h"

#include "Modules.h"

#include <QFileInfo>

namespace plat {

WebEngine* WebEngine::create(QWidget* parent)
{
    using Create = WebEngine* (*)(QWidget*);
    static const Create create = [] {
        const auto fn = reinterpret_cast<Create>(Modules::resolve(QStringLiteral(RC_WEB_MODULE_PATH), "rc_web_engine_create"));
        if (!fn)
            qWarning("the web engine's module is missing (%s): web pages stay empty",
                     qPrintable(QFileInfo(QStringLiteral(RC_WEB_MODULE_PATH)).fileName()));
        return fn;
    }();
    return create ? create(parent) : nullptr;
}

} // namespace plat
