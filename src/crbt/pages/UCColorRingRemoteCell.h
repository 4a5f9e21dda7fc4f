#pragma once

#include "crbt/pages/UCColorRingCell.h"

// A row of the user's ring-back tones at the carrier: the status (icon and
// title), the callers it is set for, and under an expanded row the action
// strip (set as default, set for contacts, clear the contacts; or one
// confirm button while a friend's or a replacement's choice is made).
class UCColorRingRemoteCell : public UCColorRingCell
{
    Q_OBJECT
public:
    static inline const QString kReuseIdentifier = QStringLiteral("UCColorRingRemoteCell");
    static constexpr qreal kStripHeight = 44;

    explicit UCColorRingRemoteCell(QWidget* parent = nullptr);
    UCColorRingRemoteCell(const QString& reuseIdentifier, QWidget* parent);

    void bindData_idx_expand(const TrackInfoPtr& track, qint32 idx, bool expand) override;
    // Lays the row out for measuring its height (the frame's height).
    virtual void calcCell_expand(const TrackInfoPtr& track, bool expand);
    void redrawCell(bool expand);
    virtual void showEditing(bool editing);
    void setEnable(bool enable);
    virtual void setRingStatus(const TrackInfoPtr& track);
    virtual void setUsersOfRingWithTrack(const TrackInfoPtr& track);
    void setUsersOfRing(const QStringList& names);
    virtual void displayFunctionView();

    bool eventFilter(QObject* watched, QEvent* event) override;

    // What the status shows for a tone: the title, the status picture and
    // the button's picture (each empty when none).
    struct Status
    {
        QString title;
        QString picture;
        QString buttonPicture;
    };
    static Status statusOf(TrackInfo& track);
    // The callers line of a tone: names (or numbers without a contact)
    // joined by " | "; empty for the default tone and a tone without callers.
    static QString callersText(TrackInfo& track);

    plat::View* viewTrack = nullptr;
    plat::Button* btnDisplayType = nullptr;
    // The status button's picture, left of its title.
    plat::ImageView* imageViewDisplayType = nullptr;
    plat::Label* labelList = nullptr;
    plat::ImageView* imageViewRightIcon = nullptr;
    plat::ImageView* imageViewLine = nullptr;
    plat::ImageView* imageViewArrow = nullptr;
    plat::View* viewFunction = nullptr;
    plat::View* viewFuncNormal = nullptr;
    plat::Button* btnChangeDefault = nullptr;
    plat::Button* btnChangeContact = nullptr;
    plat::Button* btnClearAll = nullptr;
    plat::View* viewFuncFriend = nullptr;
    plat::Button* btnConfirmChange = nullptr;
    plat::View* viewDisableMask = nullptr;

protected:
    void childEvent(QChildEvent* event) override;
    // The status button with its title and picture (none when empty), as wide as they are.
    void showStatus(const QString& title, const QString& picture);

private:
    void build();
    plat::Button* stripButton(plat::View* strip, const QRectF& frame, int actionID);
};
