#pragma once

#include "shell/PageBase.h"

#include <QPixmap>
#include <QPointer>
#include <functional>

namespace plat {
class Button;
class ScrollView;
} // namespace plat

// Lets the user pick one of the 30 built-in pictures ("1.jpg" .. "30.jpg")
// from a grid of four columns. The page that presents it gets the picture and
// its number through its action (a cancel gives no picture and number 0).
class PictureHomeController : public PageBase
{
    Q_OBJECT
public:
    using PictureAction = std::function<void(const QPixmap& picture, int number)>;

    static constexpr int kPictureCount = 30;
    static constexpr int kColumns = 4;
    static constexpr qreal kCell = 75;
    static constexpr qreal kGap = 4;

    explicit PictureHomeController(QObject* parent = nullptr);

    // The action runs only while the target lives.
    void loadData_action(QObject* target, PictureAction action);
    void onItemClick(plat::Button* button);
    void onCancelClick();

    // The frame of picture i (1..30) in the grid, and the grid's height.
    static QRectF cellFrame(int i);
    static qreal contentHeight();
    static QString pictureName(int i);

    void viewDidLoad() override;
    void viewDidDisappear(bool animated) override;
    void viewDidUnload() override;

    plat::ScrollView* _scrollBody = nullptr;
    plat::Button* btnCancel = nullptr;

private:
    bool targetAnswers() const { return !_pictureTarget.isNull() && bool(_pictureAction); }

    QPointer<QObject> _pictureTarget;
    PictureAction _pictureAction;
};
