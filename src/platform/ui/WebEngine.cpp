#include "platform/ui/WebEngine.h"

#include "platform/Modules.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QOpenGLContext>

QT_BEGIN_NAMESPACE
// Qt Gui's shared GL context, which the browser engine reads (exported by
// Qt Gui for the engine; not in its public headers).
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);
Q_GUI_EXPORT QOpenGLContext* qt_gl_global_share_context();
QT_END_NAMESPACE

namespace plat {

namespace {

// The engine asks for the format of the application's shared GL context as
// it loads, even though it draws its pages in software (see the module):
// it gets a context that is never made, so no GL driver is loaded. A shared
// context made at start (Qt::AA_ShareOpenGLContexts) loaded one before the
// first frame.
void provideSharedContext()
{
    if (qt_gl_global_share_context())
        return;
    auto* shared = new QOpenGLContext(QCoreApplication::instance());
    qt_gl_set_global_share_context(shared);
    QObject::connect(shared, &QObject::destroyed, [] { qt_gl_set_global_share_context(nullptr); });
}

} // namespace

WebEngine* WebEngine::create(QWidget* parent)
{
    using Create = WebEngine* (*)(QWidget*);
    static const Create create = [] {
        provideSharedContext();
        const auto fn = reinterpret_cast<Create>(Modules::resolve(QStringLiteral(RC_WEB_MODULE_PATH), "rc_web_engine_create"));
        if (!fn)
            qWarning("the web engine's module is missing (%s): web pages stay empty",
                     qPrintable(QFileInfo(QStringLiteral(RC_WEB_MODULE_PATH)).fileName()));
        return fn;
    }();
    return create ? create(parent) : nullptr;
}

} // namespace plat
