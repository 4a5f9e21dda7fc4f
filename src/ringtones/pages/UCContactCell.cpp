/*
 * Draws one selectable contact and reports taps on it. The check mark is not the row's own state:
 * it is read from the bound contact, so it survives when the row is bound to another contact and
 * back. A tap flips the contact's mark, redraws it and then tells the delegate.
 */
#include "ringtones/pages/UCContactCell.h"

#include "contacts/ABContact.h"

#include "platform/ui/Fonts.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

using plat::ImageView;
using plat::Label;
using plat::View;

UCContactCell::UCContactCell(QWidget* parent) : PageCell(kReuseIdentifier, parent)
{
    setFrame(QRectF(0, 0, 320, 40));
    auto* bg = new View;
    bg->setBackgroundColor(QColor(241, 241, 242));
    setBackgroundView(bg);
    auto* selected = new View;
    selected->setBackgroundColor(QColor(230, 230, 230));
    setSelectedBackgroundView(selected);

    View* content = contentView();
    imgIcon = new ImageView(content, QRectF(10, 4, 32, 32));
    imgIcon->setContentMode(ImageView::ContentMode::AspectFit);
    lblName = new Label(content, QRectF(52, 0, 210, 40));
    lblName->setFont(plat::Fonts::system(16));
    lblName->setTextColor(Qt::black);
    imgSel = new ImageView(content, QRectF(266, 10, 20, 20));
    imgSel->setImageNamed(QStringLiteral("contact_sel.png"));
    imgSel->hide();
    // Created last so that it lies over the picture, name and check mark.
    viewDisableMask = new View(content, QRectF(0, 0, 320, 40));
    viewDisableMask->setBackgroundColor(QColor(128, 128, 128, 110));
    viewDisableMask->hide();
    // The enabled state is tested here and not in onClick, so a direct call of onClick toggles a
    // disabled row as well.
    connect(this, &plat::TableViewCell::tapped, this, [this] {
        if (m_enabled)
            onClick();
    });
}

void UCContactCell::bindData_contact(QObject* delegate, const ABContactPtr& contact)
{
    // The guard turns null when the delegate is destroyed, which the plain interface pointer
    // cannot do; onClick therefore tests both. An object that does not implement the interface
    // leaves _delegate null and is not called.
    _delegateGuard = delegate;
    _delegate = dynamic_cast<UCContactCellDelegate*>(delegate);
    _contact = contact;
    refreshSelState();
    QString name = contact->contactName();
    // The title falls back from the name to the first phone number, then to kUnknownName.
    if (name.isEmpty()) {
        const QStringList phones = contact->phoneArray();
        name = phones.isEmpty() ? ABContact::kUnknownName : phones.first();
    }
    lblName->setText(name);
    const QImage picture = contact->smallImg();
    if (picture.isNull())
        imgIcon->setImageNamed(QStringLiteral("phone_default.png"));
    else
        imgIcon->setImage(QPixmap::fromImage(picture));
    // Binding clears a mask left by the previous contact, so setEnableState(false) must come after
    // the binding.
    setEnableState(true);
}

void UCContactCell::onClick()
{
    if (!_contact)
        return;
    _contact->setIsSel(!_contact->isSel());
    refreshSelState();
    if (_delegateGuard && _delegate)
        _delegate->Callback_onItemClick(_contact);
}

void UCContactCell::refreshSelState()
{
    imgSel->setVisible(_contact && _contact->isSel());
}

void UCContactCell::setEnableState(bool enabled)
{
    m_enabled = enabled;
    viewDisableMask->setVisible(!enabled);
}
