/*
 * Looks up a function in a dynamically loaded module, trying the program's own folder first.
 */
#include "platform/Modules.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace plat {

QFunctionPointer Modules::resolve(const QString& builtPath, const char* symbol)
{
    const QString beside = QCoreApplication::applicationDirPath() + u'/' + QFileInfo(builtPath).fileName();
    for (const QString& path : {beside, builtPath}) {
        QLibrary library(path);
        // Callers keep a pointer into the module's code, so it must not be unloaded.
        library.setLoadHints(QLibrary::PreventUnloadHint);
        if (!library.load())
            continue;
        // A module that loads but lacks the symbol does not end the search.
        if (QFunctionPointer fn = library.resolve(symbol))
            return fn;
    }
    return nullptr;
}

} // namespace plat
