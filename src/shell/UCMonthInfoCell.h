#pragma once

#include "platform/ui/TableViewCell.h"

#include <QVariantMap>

namespace plat {
class Label;
}

// A two-label row: a name and, right after it, its information.
class UCMonthInfoCell : public plat::TableViewCell
{
    Q_OBJECT
public:
    explicit UCMonthInfoCell(const QString& reuseIdentifier, QWidget* parent = nullptr);

    // "name" and "info"; each label as wide as its text.
    void bindData(const QVariantMap& data);

    plat::Label* labelName = nullptr;
    plat::Label* labelInfo = nullptr;
};
