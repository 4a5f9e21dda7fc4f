#pragma once

#include "platform/ui/View.h"

#include <QFont>

class QLineEdit;

namespace plat {

// A one-line text field. The text area is the bounds less the insets, so a
// page can emulate the phone's text-rect override exactly.
//
//   auto* f = new plat::TextField(parent, {20, 60, 240, 31});
//   f->setPlaceholder(QStringLiteral("请输入手机号"));
//   f->becomeFirstResponder();
//   connect(f, &plat::TextField::returnPressed, ...);
class TextField : public View
{
    Q_OBJECT
public:
    explicit TextField(QWidget* parent = nullptr, const QRectF& frame = QRectF());
    // Made in that font (the default is the system font of 16 points).
    TextField(QWidget* parent, const QRectF& frame, const QFont& font);

    QString text() const;
    void setText(const QString& text);
    void setPlaceholder(const QString& text);
    QString placeholder() const;
    void setFont(const QFont& font);
    void setTextColor(const QColor& color);
    void setSecure(bool secure);
    void setMaxLength(int length);
    // Text area = bounds less these insets (left, top, right, bottom).
    void setTextInsets(const QMarginsF& insets);

    void becomeFirstResponder();
    void resignFirstResponder();
    bool isFirstResponder() const;

    QLineEdit* editor() const { return edit_; }

signals:
    void textChanged(const QString& text);
    void returnPressed();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeEditor();

    QLineEdit* edit_ = nullptr;
    QMarginsF insets_;
};

} // namespace plat
