#pragma once

#include "shell/PageBase.h"

#include <QPointer>

namespace plat {
class Button;
class ImageView;
class View;
} // namespace plat
class LocalDownListController;
class LocalRecListController;

// The on-device library: the downloads and DIY recordings tabs. The hub
// keeps one and calls doLoadData each time it shows it.
class LocalLibHomeController : public PageBase
{
    Q_OBJECT
public:
    explicit LocalLibHomeController(QObject* parent = nullptr);

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;

    void doLoadData();
    void setFlagTag(int tag) { _flagTag = tag; }
    int flagTag() const { return _flagTag; }
    void onItemClick(plat::Button* tab);

    plat::Button* btnDownlist = nullptr;
    plat::Button* btnReclist = nullptr;
    plat::ImageView* imgSelMask = nullptr;
    plat::View* viewBody = nullptr;
    LocalDownListController* _localDownlist = nullptr;
    LocalRecListController* _localReclist = nullptr;

    static constexpr int kRecTag = 1;

private:
    void show(PageBase* list, PageBase* other, bool moveMarker);
    int _flagTag = -1;
};
