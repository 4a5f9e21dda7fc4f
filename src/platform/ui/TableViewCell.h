#pragma once

#include "platform/ui/View.h"

namespace plat {

class Label;
class Button;

// A table row. Subclasses put their views into contentView() (or use
// textLabel()), and reset per-row state in prepareForReuse().
//
//   auto* cell = static_cast<MyCell*>(table->dequeueReusableCell("MyCell"));
//   if (!cell) cell = new MyCell("MyCell");
class TableViewCell : public View
{
    Q_OBJECT
public:
    enum class SelectionStyle { None, Gray, Blue };

    explicit TableViewCell(const QString& reuseIdentifier, QWidget* parent = nullptr);

    QString reuseIdentifier() const { return reuseIdentifier_; }
    View* contentView() const { return contentView_; }
    Label* textLabel();

    // Drawn behind the content; the selected one replaces it while selected.
    void setBackgroundView(View* view);
    View* backgroundView() const { return background_; }
    void setSelectedBackgroundView(View* view);
    void setSelectionStyle(SelectionStyle style);

    bool isSelected() const { return selected_; }
    virtual void setSelected(bool selected);
    bool isHighlighted() const { return highlighted_; }
    virtual void setHighlighted(bool highlighted);

    // The swipe-to-delete button ("删除" unless given).
    void showDeleteButton(const QString& title);
    void hideDeleteButton();
    Button* deleteButton() const { return deleteButton_; }

    virtual void prepareForReuse() {}
    void touchesCancelled() override;

signals:
    void tapped(plat::TableViewCell* cell);
    void deleteTapped(plat::TableViewCell* cell);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void layoutParts();
    void updateBackgrounds();

    QString reuseIdentifier_;
    View* contentView_;
    Label* textLabel_ = nullptr;
    View* background_ = nullptr;
    View* selectedBackground_ = nullptr;
    View* defaultSelected_ = nullptr;
    Button* deleteButton_ = nullptr;
    SelectionStyle selectionStyle_ = SelectionStyle::Gray;
    bool selected_ = false;
    bool highlighted_ = false;
    bool pressed_ = false;
};

} // namespace plat
