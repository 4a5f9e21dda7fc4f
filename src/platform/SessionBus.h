#pragma once

namespace plat {

// The desktop's message bus. Qt's accessibility bridge asks for it when the
// first window shows; where no bus runs, libdbus would then start one
// (dbus-launch): a fork in the first frame, and a daemon and files outside
// the program's folders. The program uses a bus that is there, never one it
// would have to start.
class SessionBus
{
public:
    // Before the application object: with no bus address given and no bus at
    // the session's usual place, tells libdbus there is none.
    static void useOnlyARunningBus();
};

} // namespace plat
