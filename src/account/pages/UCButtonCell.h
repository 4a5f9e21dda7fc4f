#pragma once

#include "platform/ui/TableViewCell.h"

namespace plat {
class Label;
}

// A row of the older settings pages drawn as a rounded button.
class UCButtonCell : public plat::TableViewCell
{
    Q_OBJECT
public:
    explicit UCButtonCell(const QString& reuseIdentifier, QWidget* parent = nullptr);

    void bindData(const QString& text);
    plat::Label* lblTitle = nullptr;
};
