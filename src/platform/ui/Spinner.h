#pragma once

#include "platform/ui/View.h"

#include <QTimer>

namespace plat {

// The activity spinner: white (20 points, on dark toasts) or grey. Turns only
// while started and visible; hidden when stopped.
class Spinner : public View
{
    Q_OBJECT
public:
    enum class Style { White, Gray };

    explicit Spinner(QWidget* parent = nullptr, const QRectF& frame = QRectF(), Style style = Style::White);

    void startAnimating();
    void stopAnimating();
    bool isAnimating() const { return animating_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    Style style_;
    bool animating_ = false;
    int phase_ = 0;
    QTimer timer_;
};

} // namespace plat
