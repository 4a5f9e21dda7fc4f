#pragma once

namespace test {

// Points the program's default server (the one a run uses unless a server
// is given: --server, the settings or an override) at a loopback port this
// process holds bound and never listens on, so that every connection to it
// is refused. The tests and benchmarks call it first: one that forgets to
// start a server of its own fails, and never reaches whatever listens on
// the program's usual port. Programs started from this process inherit it.
class RefusedDefaultServer
{
public:
    static void install();
};

} // namespace test
