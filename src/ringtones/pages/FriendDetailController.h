#pragma once

#include "core/CMDDelegate.h"
#include "core/ContactDataHook.h"
#include "core/TemplateInfo.h"
#include "playback/PlayerDelegate.h"
#include "shell/PageBase.h"
#include "shell/SetupCategoryHold.h"

#include <QImage>
#include <QPointer>

class CMDHelper;
namespace plat {
class Button;
class ImageView;
class Label;
class ScrollView;
class View;
} // namespace plat

// One friend template, or one bare contact, with its call ringtone, SMS
// tone and ring-back tone: sends the user to the pages that change them,
// restores the contact's own tones to the phone's default, binds and
// unbinds the template's contact, previews, and changes the picture.
class FriendDetailController : public PageBase, public CMDDelegate, public PlayerDelegate
{
    Q_OBJECT
public:
    enum AlertTag { kTagRestart = 99, kTagUnbind = 6, kTagRestore = 7 };

    explicit FriendDetailController(QObject* parent = nullptr);
    ~FriendDetailController() override;

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void didMoveToParentViewController(plat::ViewController* parent) override;
    ZetEventTable zetGetEventCallbacks() override;

    void bindData_templateInfo(const ABContactPtr& contact, const TemplateInfoPtr& templateInfo);
    void bindDataAndCreateTemplate(const ABContactPtr& contact);
    void addressUpdate() override;
    void CallbackWithSelSingle(int recordID);
    void reloadDataAfterUserChanged() {}
    void onSetClick(int tag);
    void onPlayClick(int tag);
    void onEditClick();
    void popBackPage();
    void onSystemIconChanged(const QImage& picture);
    // A picture from the photo library or the camera.
    void onPickedImage(const QImage& picture);

    void onEnable() override;
    void onDisable() override;
    void actionSheet_clickedButtonTitle(QObject* sheet, const QString& title) override;
    void normAlertView_clickedButtonWithTitle_tag(NormAlertView* alert, const QString& title, int tag) override;
    void CMDCallback_data_cmd(CMDHelper* request, const QVariant& data, const QString& cmd) override;
    void OnPlayFinished(const TrackInfoPtr& track) override;
    void OnPlayFail(const TrackInfoPtr& track) override;
    // A list fetch, a setting or a deletion ended: the ring-back tone row anew.
    void handleColorRingsChanged(const plat::Notification& note);

    // "<name>[state]" by the tone's diystate.
    static QString crbtTitleWithTrk(const TrackInfoPtr& trk);
    // The user's picture as kept on disk.
    static QString iconFilePath();

    ABContactPtr contact() const { return m_contact; }
    TemplateInfoPtr templateInfo() const { return m_templateInfo; }
    int editState() const { return m_editState; }
    QStringList phoneListTexts() const;

    plat::ImageView* imgIcon = nullptr;
    plat::Label* lblName = nullptr;
    plat::Button* btnEdit = nullptr;
    plat::ScrollView* viewBody = nullptr;
    plat::View* viewDetail = nullptr;
    plat::View* viewPhoneList = nullptr;
    plat::Label* lblRows[3] = {};
    plat::Button* btnSets[3] = {};
    plat::Button* btnPlays[3] = {};

private:
    void buildViews();
    void showTemplateOrContact(bool fromAddressChange);
    void fillRows();
    void readRow(int row);
    // The ring-back tone row from the carrier's list as the program holds it now.
    void fillCrbtRow();
    void showPhoneList(const ABContactPtr& contact, bool ownTemplate);
    void unselectPlayButtons();
    void setPicture(const QImage& picture);
    void showMenu(const QString& pageView, const QStringList& entries);
    void openPicker(bool camera);
    void saveAvatar();
    ABContactPtr boundContact() const;

    ABContactPtr m_contact;
    TemplateInfoPtr m_templateInfo;
    bool m_isSysIcon = false;
    QImage m_lastSelImg;
    QPointer<CMDHelper> m_cmdSetUserInfo;
    bool m_isSysTeltone = true;
    bool m_isSysMsgtone = true;
    int m_editState = 0;
    int m_updateAddressID = 0;
    bool m_flagOnAddressChanged = false;
    QString m_telRingPath;
    QString m_msgRingPath;
    TrackInfoPtr m_crbtRing;
    SetupCategoryHold _category;
};
