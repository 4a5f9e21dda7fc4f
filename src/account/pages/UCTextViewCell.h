#pragma once

#include "platform/ui/TableViewCell.h"

namespace plat {
class Label;
}

// A row of the older settings pages holding a block of text.
class UCTextViewCell : public plat::TableViewCell
{
    Q_OBJECT
public:
    explicit UCTextViewCell(const QString& reuseIdentifier, QWidget* parent = nullptr);

    void bindData(const QString& text);
    plat::Label* txtView = nullptr;
};
