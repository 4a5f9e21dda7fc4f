#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>

namespace plat {
class ViewController;
}
class QObject;

// The one place where the hub and the home page learn how to make the pages
// of other subsystems. A page class is wired in with one line at start:
//
//   PageRegistry::add(QStringLiteral("PageRingDIY"), [](QObject* p) { return new PageRingDIY(p); });
//
// Asking for a page that is not wired logs that it is not yet available (and
// remembers it for tests) and answers null; callers then open nothing, and
// the person is told kNotice instead.
class PageRegistry
{
public:
    using Maker = std::function<plat::ViewController*(QObject* parent)>;

    static void add(const QString& className, Maker maker);
    static bool has(const QString& className);
    // A new page of the class, owned by parent; null when not wired.
    static plat::ViewController* make(const QString& className, QObject* parent);

    static inline const QString kNotice = QStringLiteral("该功能即将开放，敬请期待");

    // Logs "<what> is not yet available" once per what, and remembers it.
    // When what is a page (a class name, not "Class::step"), the person who
    // asked for it is shown kNotice.
    static void notAvailable(const QString& what);
    static QStringList notAvailableSoFar();
    // Forgets the makers and the log (tests).
    static void reset();
};
