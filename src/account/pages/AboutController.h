#pragma once

#include "shell/PageBase.h"

namespace plat {
class Label;
}

// The about page ("关于我们"): the program's name and version and the
// edition's about text with its support contacts.
class AboutController : public PageBase
{
    Q_OBJECT
public:
    explicit AboutController(QObject* parent = nullptr);

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void buttonBackClick();

    // The edition's text: lines joined by CR LF, padded with blanks as the
    // phone's layout needs; the contacts come from the settings.
    static QString aboutText(int edition);

    plat::Label* versionLabel = nullptr;
    plat::Label* txtContent = nullptr;
    plat::Label* lblTitle = nullptr;
    plat::Label* lblPowerBy = nullptr;
};
