/*
 * Gives each shell test a temporary home folder and a window with a page stack. SetUp redirects
 * the home before it opens the window; TearDown closes the window before it clears the home path.
 */
#pragma once

#include "platform/DeviceProfile.h"
#include "platform/Paths.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Images.h"
#include "platform/ui/Window.h"
#include "shell/PushBaseController.h"
#include "tests/support/PageStackWindow.h"

#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

// A window of 320 x 480 with the page stack below the status bar, in a fresh
// data home.
class ShellFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        plat::Paths::setHome(home.path());
        plat::DeviceProfile::reload();
        plat::Images::setStrict(true);
        stack = test::PageStackWindow::open(window);
        ASSERT_NE(stack, nullptr);
    }

    void TearDown() override
    {
        // Tests turn instant animation on through a static call, so it would otherwise carry over
        // into the next test.
        plat::Animation::setInstant(false);
        test::PageStackWindow::close(window, stack);
        plat::Paths::setHome(QString());
    }

    QTemporaryDir home;
    std::unique_ptr<plat::Window> window;
    PushBaseController* stack = nullptr;
};
