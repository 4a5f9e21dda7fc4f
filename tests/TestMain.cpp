#include "tests/support/RefusedDefaultServer.h"

#include <QApplication>
#include <gtest/gtest.h>

// Every test program runs inside one application object so that widgets,
// timers and queued calls work as they do in the program, and talks to no
// server but the ones its tests start.
int main(int argc, char** argv)
{
    test::RefusedDefaultServer::install();
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
