#pragma once

#include "tests/shell/ShellFixture.h"
#include "tests/support/RenderToPng.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UiTouch.h"

// The shell's window with a blank page area (0, 20, 320, 460) to put views in.
class ViewsFixture : public ShellFixture
{
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        page = new plat::View(nullptr, QRectF(0, 20, 320, 460));
        page->setBackgroundColor(QColor(247, 249, 251));
        window->addView(page, plat::Window::Level::Page);
    }

    plat::View* page = nullptr;
};
