#pragma once

#include "shell/PageBase.h"

class UIPicPageControl;
namespace plat {
class ScrollView;
}

// The help pages ("帮助"): a horizontal strip of pictures, one page each,
// with a dot per picture.
class HelpController : public PageBase
{
    Q_OBJECT
public:
    explicit HelpController(QObject* parent = nullptr);

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void scrollViewDidScroll();
    void buttonBackClick();

    // The pictures of an edition at a screen height: four in edition 8, else five.
    static QStringList pictureNames(int edition, bool tall);

    plat::ScrollView* scrollView = nullptr;
    UIPicPageControl* pageControl = nullptr;

    static constexpr qreal kPageWidth = 256;
};
