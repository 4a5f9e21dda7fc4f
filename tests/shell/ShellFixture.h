#pragma once

#include "DeviceProfile.h"
#include "PageStackWindow.h"
#include "Paths.h"
#include "PushBaseController.h"
#include "ui/Animation.h"
#include "ui/Images.h"
#include "ui/Window.h"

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
        plat::Animation::setInstant(false);
        test::PageStackWindow::close(window, stack);
        plat::Paths::setHome(QString());
    }

    QTemporaryDir home;
    std::unique_ptr<plat::Window> window;
    PushBaseController* stack = nullptr;
};
