#pragma once

#include <QHash>
#include <QString>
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
// Asking for a page that is not wired logs so and answers null; callers then
// open nothing.
class PageRegistry
{
public:
    using Maker = std::function<plat::ViewController*(QObject* parent)>;

    static void add(const QString& className, Maker maker);
    static bool has(const QString& className);
    // A new page of the class, owned by parent; null when not wired.
    static plat::ViewController* make(const QString& className, QObject* parent);
    // Forgets the makers (tests).
    static void reset();
};
