#pragma once

#include "account/MsgInfo.h"
#include "platform/ui/TableViewCell.h"

namespace plat {
class ImageView;
class Label;
} // namespace plat

// A message row: title, the time as a badge (green while unread, grey once
// read), the text, and an arrow for a ring-list column.
class UCMessageCell : public plat::TableViewCell
{
    Q_OBJECT
public:
    static inline const QString kReuseIdentifier = QStringLiteral("UCMessageCell");
    static inline const QColor kUnreadColor = QColor(139, 197, 63);
    static inline const QColor kReadColor = QColor(187, 189, 191);

    explicit UCMessageCell(QWidget* parent = nullptr);

    void bindData(const MsgInfoPtr& message);
    // Rows 0, 2, 4 ... white, the others light grey.
    void setRowColor(int row);
    MsgInfoPtr message() const { return _message; }

    plat::Label* lblTitle = nullptr;
    plat::Label* lblTime = nullptr;
    plat::Label* txtContent = nullptr;
    plat::ImageView* imgNext = nullptr;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    MsgInfoPtr _message;
};
