#pragma once

#include "catalogue/pages/PageBaseAlert.h"
#include "platform/audio/MusicLibrary.h"
#include "studio/pages/CutMusicViewController.h"

#include <QPointer>

class PageRingDIYDelegate;

// The phone's music library as a list: a tap previews the song and opens
// its menu, whose button opens the 40-second cutter on it.
class IPodMusicViewController : public PageBaseAlert
{
    Q_OBJECT
public:
    explicit IPodMusicViewController(QObject* parent = nullptr);

    void viewDidLoad() override;
    void bindPageRingDIYDelegate(PageRingDIYDelegate* studio) { _delegate = studio; }

    void CallbackOnClickWithButtonTitle_title(ZETCellMenu* menu, const QString& title) override;
    void popBackLibrary();

    QList<plat::MusicLibrary::Item> mediaItems;
    CutMusicViewController* cutter() const { return cutMusicViewController; }

    static constexpr qreal kArtworkSide = 40;

private:
    QPointer<CutMusicViewController> cutMusicViewController;
    PageRingDIYDelegate* _delegate = nullptr;
};
