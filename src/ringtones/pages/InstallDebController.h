#pragma once

#include "shell/PageBase.h"

namespace plat {
class Button;
class ImageView;
} // namespace plat

// Explains how to install the package edition and opens the package store's
// search for it.
class InstallDebController : public PageBase
{
    Q_OBJECT
public:
    static inline const QString kStoreSearch = QStringLiteral("cydia://search/");
    // The name the package carries in the store.
    static inline const QString kPackageName = QStringLiteral("铃声精灵");

    explicit InstallDebController(QObject* parent = nullptr);

    void viewDidLoad() override;
    void onOpenCydiaClick();
    // kStoreSearch + the name's UTF-8 bytes, percent-encoded with lower-case hex.
    static QString storeSearchAddress(const QString& name);

    plat::ImageView* imgBg = nullptr;
    plat::Button* btnOpen = nullptr;
};
