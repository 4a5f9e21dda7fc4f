#include "PageRegistry.h"

#include "ShellHooks.h"
#include "ui/ViewController.h"

namespace {

QHash<QString, PageRegistry::Maker>& makers()
{
    static QHash<QString, PageRegistry::Maker> table;
    return table;
}

QStringList& missing()
{
    static QStringList log;
    return log;
}

} // namespace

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
        notAvailable(className);
        return nullptr;
    }
    return (*it)(parent);
}

void PageRegistry::notAvailable(const QString& what)
{
    if (!missing().contains(what))
        qInfo("%s is not yet available", qPrintable(what));
    missing().append(what);
    if (!what.contains(QStringLiteral("::")))
        ShellHooks::instance()->showLoading_noticeDetail_autoHidde(false, kNotice, true);
}

QStringList PageRegistry::notAvailableSoFar()
{
    return missing();
}

void PageRegistry::reset()
{
    makers().clear();
    missing().clear();
}
