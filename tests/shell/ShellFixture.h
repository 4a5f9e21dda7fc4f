#pragma once

#include "DeviceProfile.h"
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
        plat::Window::setScreenHeight(480);
        window = std::make_unique<plat::Window>();
        stack = new PushBaseController(window.get());
        window->addView(stack->view(), plat::Window::Level::Page);
        stack->view()->setOrigin(QPointF(0, 20));
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    void TearDown() override
    {
        plat::Animation::setInstant(false);
        delete stack;
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        plat::Paths::setHome(QString());
    }

    QTemporaryDir home;
    std::unique_ptr<plat::Window> window;
    PushBaseController* stack = nullptr;
};
