#pragma once

#include "navigation/QzMenuControllerDelegate.h"
#include "platform/ui/ViewController.h"

#include <QEvent>
#include <QPointF>
#include <QPointer>

// The container that holds the home page and slides it aside to show a menu
// page underneath: drag the home page right (or tap its menu button) to open
// the left menu, drag back or tap the 60 points still visible to close it.
// Drags and taps are seen on their way to the root page's views (as the
// phone's gesture recognisers see touches), so buttons under a drag are
// cancelled rather than tapped.
class QzMenuController : public plat::ViewController
{
    Q_OBJECT
public:
    enum Flag : quint8 {
        DelegateAnswers = 1 << 0,
        ShowingLeft = 1 << 1,
        ShowingRight = 1 << 2,
        CanShowRight = 1 << 3,
        CanShowLeft = 1 << 4,
    };
    enum class PanState { Began, Changed, Ended };

    explicit QzMenuController(QObject* parent = nullptr);
    ~QzMenuController() override;
    void initWithRootViewController(plat::ViewController* root);

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;

    void setRootViewController(plat::ViewController* root);
    void setLeftViewController(plat::ViewController* left);
    void setRightViewController(plat::ViewController* right);
    plat::ViewController* rootViewController() const { return _root; }
    plat::ViewController* leftViewController() const { return _left; }
    plat::ViewController* rightViewController() const { return _right; }
    void setDelegate(QzMenuControllerDelegate* delegate);

    void showLeft();
    void showRight();
    void showLeftController(bool animated);
    void showRightController(bool animated);
    void showRootController(bool animated);
    void setRootController_animated(plat::ViewController* root, bool animated);
    void setMenuEnable(bool enabled);
    quint8 menuFlag() const { return _menuFlags; }
    void showShadow(bool show);
    bool isShadowShown() const { return shadowShown_; }
    bool isTapEnabled() const { return tapEnabled_; }

    // The drag, as the pan recogniser reports it: translation and velocity in
    // points and points per second.
    void pan(PanState state, const QPointF& translation, const QPointF& velocity);
    // Whether a drag with this velocity and translation may begin.
    static bool panShouldBegin(const QPointF& velocity, const QPointF& translation);
    // The tap on the container: closes an open menu.
    void tap();
    // Whether a tap at the point (container coordinates) is taken.
    bool tapShouldBegin(const QPointF& point) const;

    // Length of the last settling slide after a drag, in seconds (with its bounce).
    double lastSettleDuration() const { return lastSettle_; }
    bool lastSettleBounced() const { return lastBounce_; }

    static constexpr qreal menuWidth = 320;
    static constexpr qreal openX = 260;
    static constexpr double slideSeconds = 0.3;
    static constexpr qreal bounceOffset = 10;
    static constexpr qreal bounceVelocity = 800;
    static constexpr qreal beginVelocityLimit = 600;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    plat::View* rootView() const;
    void placeMenu(plat::ViewController* page, qreal x);
    void takeOut(plat::ViewController* page);
    void slideRoot(qreal x, bool animated, std::function<void()> done);
    void settle(qreal vx);
    void setFlag(Flag flag, bool on);
    bool hasFlag(Flag flag) const { return (_menuFlags & flag) != 0; }
    void watchTouches(bool on);

    qreal _panOriginX = 0;
    QPointF _panVelocity;
    qint32 _panDirection = 0;
    quint8 _menuFlags = 0;
    QzMenuControllerDelegate::Ref delegate;
    QPointer<plat::ViewController> _left;
    QPointer<plat::ViewController> _right;
    QPointer<plat::ViewController> _root;

    bool tapEnabled_ = false;
    bool panEnabled_ = true;
    bool shadowShown_ = false;
    double lastSettle_ = 0;
    bool lastBounce_ = false;
    bool watching_ = false;

    // The touch being followed.
    enum class Touch { None, Pressed, Panning, Refused };
    Touch touch_ = Touch::None;
    QPointF touchStart_;
    QPointF touchLast_;
    quint64 timeLast_ = 0;
    QPointF velocity_;
    QPointer<QWidget> pressed_;
    bool pressInRoot_ = false;
    const QEvent* lastEvent_ = nullptr;
    QEvent::Type lastType_ = QEvent::None;
    quint64 lastTime_ = 0;
};
