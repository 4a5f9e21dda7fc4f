#pragma once

#include <QString>

class PageBaseAlert;

// The set-as actions a ring-list menu button starts (set as default, for a
// contact, DIY, send by mail). They live above the catalogue pages; the
// service that owns them registers itself at start. Until then every action
// tells the user it is not available.
//
// An action that needs the selected track on disk asks the page first:
//   if (!page->doDownloadThenAct([=] { onSelDefault(page); }))
//       return;   // the page downloads it and calls again once, or forgets
class SetAsActions
{
public:
    virtual ~SetAsActions() = default;

    virtual void onSelDefault(PageBaseAlert* page);
    virtual void onSelContact(PageBaseAlert* page);
    virtual void onSelDIY(PageBaseAlert* page);
    virtual void onSelSendEmail(PageBaseAlert* page);

    // Never null.
    static SetAsActions* instance();
    // Not owned; nullptr restores the default.
    static void setInstance(SetAsActions* actions);

    static inline const QString kNotAvailable = QStringLiteral("该功能暂未开放");
};
