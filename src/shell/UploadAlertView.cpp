/*
 * Shows an upload's progress in an alert with a cancel button and reports the outcome to a
 * delegate. The progress is kept as the fill's target width, from which it is also read back. The
 * delegate hears either of a cancel or of the alert's end, not both, because whichever comes first
 * forgets it. The guard object stands for the delegate's lifetime: once it is gone, nothing is
 * called.
 */
#include "shell/UploadAlertView.h"

#include <utility>

#include "platform/ui/Animation.h"
#include "shell/AlertLayout.h"

using namespace plat;

UploadAlertView::UploadAlertView(const QString& title, int tag, QObject* guard, UploadAlertViewDelegate* delegate)
    : _curTag(tag), _title(title), _delegateGuard(guard), _delegate(delegate)
{
    initWithFrame(QRectF());
}

void UploadAlertView::loadContentView()
{
    auto* content = new View(nullptr, QRectF(0, 0, AlertLayout::width, 140));
    setContentView(content);
    viewBody = content;
    AlertLayout::frameTop(content);
    auto* middle = AlertLayout::frameMiddle(content);
    auto* bottom = AlertLayout::frameBottom(content);
    lbltitle = AlertLayout::titleLabel(content, QRectF(AlertLayout::margin, 18, 250, 22));
    lbltitle->setText(_title);
    imgMax = new ImageView(content, QRectF(20, 56, 240, 12));
    imgMax->setImageNamed(QStringLiteral("progress_track.png"));
    imgMax->setStretchCaps(6, 6);
    // Created after the track so that it lies on top, with no width until setProValue() is called.
    imgMin = new ImageView(content, QRectF(20, 56, 0, 12));
    imgMin->setImageNamed(QStringLiteral("progress_fill.png"));
    imgMin->setStretchCaps(6, 6);
    btnCancel = AlertLayout::button(content, QRectF(80, 82, 120, 40), false);
    btnCancel->setTitle(QStringLiteral("取消"));
    btnCancel->setTitle(QStringLiteral("取消"), Button::Highlighted);
    connect(btnCancel, &Button::tapped, this, &UploadAlertView::onCancelClick);
    // The height of 140 above is provisional; the final one follows from the button's bottom edge.
    const qreal height = AlertLayout::closeFrame(middle, bottom, btnCancel->frame().bottom());
    content->setSize(QSizeF(AlertLayout::width, height));
}

void UploadAlertView::setProValue(double value)
{
    const QRectF track = imgMax->frame();
    // Kept apart from the frame, which takes 0.1 seconds to get there, so getProValue() gives the
    // new value at once. On the 240 wide track, 0.5 is stored as 120.
    fillWidth_ = track.width() * value;
    Animation::frame(imgMin, QRectF(track.x(), track.y(), fillWidth_, track.height()), 0.1);
}

double UploadAlertView::getProValue() const
{
    const qreal track = imgMax->frame().width();
    return track > 0 ? fillWidth_ / track : 0.0;
}

void UploadAlertView::setTitle(const QString& title)
{
    _title = title;
    lbltitle->setText(title);
}

void UploadAlertView::setButtonTitle(const QString& title)
{
    btnCancel->setTitle(title);
    btnCancel->setTitle(title, Button::Highlighted);
}

void UploadAlertView::wasEnded()
{
    if (_delegateGuard && _delegate) {
        // Cleared before the call, so a nested wasEnded() finds no delegate and does not report
        // twice.
        UploadAlertViewDelegate* delegate = std::exchange(_delegate, nullptr);
        _delegateGuard.clear();
        delegate->uploadAlertViewEnded(this, _curTag);
    }
}

void UploadAlertView::onCancelClick()
{
    // The delegate may delete the alert during its callback; the guarded pointer then turns null
    // and the dismissal is skipped.
    QPointer<UploadAlertView> self(this);
    if (_delegateGuard && _delegate) {
        UploadAlertViewDelegate* delegate = _delegate;
        // Told once: the delegate is forgotten after this answer.
        _delegate = nullptr;
        _delegateGuard.clear();
        delegate->Callback_onCancelUpload_clickedButtonWithTitle_tag(this, btnCancel->currentTitle(), _curTag);
    }
    if (self)
        dismissAnimated(true);
}
