#pragma once

#include "platform/ui/Action.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/View.h"

#include <QFont>
#include <QHash>
#include <vector>

namespace plat {

// A custom button: title, title colour, picture and background picture per
// state; tapped = released inside after a press inside (touch-up-inside).
//
//   auto* b = new plat::Button(parent, {10, 8, 50, 34});
//   b->setBackgroundImage(QStringLiteral("btn_back.png"));
//   b->setTitle(QStringLiteral("确定"));
//   b->addTarget(plat::Action::of(page, &Page::onOk));   // or connect(b, &Button::tapped, ...)
//
// A state without its own value uses the normal one; disabled, its picture
// and title are drawn faded.
class Button : public View
{
    Q_OBJECT
public:
    enum State { Normal = 0, Highlighted = 1, Disabled = 2, Selected = 4 };

    explicit Button(QWidget* parent = nullptr, const QRectF& frame = QRectF());

    void setTitle(const QString& title, State state = Normal);
    QString title(State state = Normal) const;
    // The title shown now.
    QString currentTitle() const;
    void setTitleColor(const QColor& color, State state = Normal);
    void setImage(const QString& name, State state = Normal);
    void setBackgroundImage(const QString& name, State state = Normal);
    QString backgroundImageName(State state = Normal) const;
    void setBackgroundCaps(int left, int top);
    void setFont(const QFont& font);
    QFont font() const { return font_; }
    // Insets of the title inside the button (top, left, bottom, right).
    void setTitleInsets(const QMarginsF& insets);

    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled);
    bool isSelected() const { return selected_; }
    void setSelected(bool selected);
    bool isHighlighted() const { return highlighted_; }

    void addTarget(const Action& action);
    void removeAllTargets();
    // Runs the tap as if the user had tapped (targets, then tapped()).
    void sendTap();

    void touchesCancelled() override;

signals:
    void tapped();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    int state() const;
    template <typename T>
    T pick(const QHash<int, T>& values) const;
    void setHighlightedState(bool on);

    QHash<int, QString> titles_;
    QHash<int, QColor> colors_;
    QHash<int, QString> images_;
    QHash<int, QString> backgrounds_;
    int capLeft_ = 0;
    int capTop_ = 0;
    QFont font_;
    QMarginsF insets_;
    bool enabled_ = true;
    bool selected_ = false;
    bool highlighted_ = false;
    bool tracking_ = false;
    std::vector<Action> targets_;
};

} // namespace plat
