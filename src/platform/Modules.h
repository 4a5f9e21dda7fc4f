#pragma once

#include <QLibrary>
#include <QString>

namespace plat {

// Parts of the program built as modules of their own (the browser engine,
// the SVG drawer, the sound card's sink), opened at their first use so that
// the program does not load their libraries at start.
class Modules
{
public:
    // The function `symbol` of the module found beside the program, or else
    // where the build put it (`builtPath`); null when neither opens. The
    // module stays loaded.
    static QFunctionPointer resolve(const QString& builtPath, const char* symbol);
};

} // namespace plat
