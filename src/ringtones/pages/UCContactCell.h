#pragma once

#include "ringtones/pages/UCContactCellDelegate.h"

#include "shell/PageCell.h"

#include <QPointer>

namespace plat {
class ImageView;
class Label;
class View;
} // namespace plat

// One contact row of the picker: picture, name and check mark, with a grey
// mask while the contact cannot be chosen.
class UCContactCell : public PageCell
{
    Q_OBJECT
public:
    static inline const QString kReuseIdentifier = QStringLiteral("UCContactCell");

    explicit UCContactCell(QWidget* parent = nullptr);

    // delegate: a QObject that implements UCContactCellDelegate.
    void bindData_contact(QObject* delegate, const ABContactPtr& contact);
    void onClick();
    void refreshSelState();
    void setEnableState(bool enabled);
    bool isEnableState() const { return m_enabled; }

    ABContactPtr contact() const { return _contact; }

    plat::Label* lblName = nullptr;
    plat::ImageView* imgSel = nullptr;
    plat::ImageView* imgIcon = nullptr;
    plat::View* viewDisableMask = nullptr;

private:
    ABContactPtr _contact;
    QPointer<QObject> _delegateGuard;
    UCContactCellDelegate* _delegate = nullptr;
    bool m_enabled = true;
};
