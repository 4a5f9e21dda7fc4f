/*
 * Maps class names to maker functions in one table shared by the whole process, so callers can
 * create a page without including its class.
 */
#include "navigation/PageRegistry.h"

#include "platform/ui/ViewController.h"

namespace {

// A static inside the function is built on first use, so add works however early it is called.
QHash<QString, PageRegistry::Maker>& makers()
{
    static QHash<QString, PageRegistry::Maker> table;
    return table;
}

} // namespace

// Adding a name a second time replaces its earlier maker.
void PageRegistry::add(const QString& className, Maker maker)
{
    makers().insert(className, std::move(maker));
}

bool PageRegistry::has(const QString& className)
{
    return makers().contains(className);
}

plat::ViewController* PageRegistry::make(const QString& className, QObject* parent)
{
    const auto it = makers().constFind(className);
    if (it == makers().constEnd()) {
        qWarning("No page is named %s", qPrintable(className));
        return nullptr;
    }
    return (*it)(parent);
}

void PageRegistry::reset()
{
    makers().clear();
}
