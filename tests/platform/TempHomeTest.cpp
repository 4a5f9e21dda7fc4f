#include "platform/Paths.h"
#include "tests/support/TempHome.h"

#include <QDir>
#include <QSaveFile>
#include <QSemaphore>
#include <QThreadPool>
#include <gtest/gtest.h>

#include <optional>

// The program writes some files on the thread pool (the first frame's
// pictures, an encoded work), to a path taken when it started the write. A
// test's home that goes while such a write is on its way must not be made
// again by it: the test would leave the folder behind. Whether the write
// comes first is up to the threads, so the ending is repeated.
TEST(TempHome, AWriteOnItsWayWhenTheTestEndsLeavesNothingBehind)
{
    constexpr int kTries = 200;
    int left = 0;
    for (int i = 0; i < kTries; ++i) {
        std::optional<test::TempHome> home(std::in_place);
        const QString folder = home->path();
        const QString file = plat::Paths::caches() + QStringLiteral("/written");
        QSemaphore started;
        QThreadPool::globalInstance()->start([&started, file] {
            started.release();
            QDir().mkpath(QFileInfo(file).path());
            QSaveFile out(file);
            if (out.open(QIODevice::WriteOnly)) {
                out.write("x");
                out.commit();
            }
        });
        started.acquire();
        home.reset();
        QThreadPool::globalInstance()->waitForDone();
        if (QDir(folder).exists()) {
            ++left;
            QDir(folder).removeRecursively();
        }
    }
    EXPECT_EQ(left, 0) << "of " << kTries << " homes were made again";
}
