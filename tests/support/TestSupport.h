#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <functional>

namespace test {

// Runs the event loop until the condition holds or the time runs out. The
// time is only a bound for a condition that never comes: a sanitizer build
// on a machine loaded several times over its cores took more than 10 s for
// one server answer. Between checks the thread sleeps until an event comes,
// and at least every few milliseconds for what tells no event (a server's
// log, another thread): a wait for the server leaves it the processor.
bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 30000);

} // namespace test
