#pragma once

#include "ui/ViewController.h"

// A page standing in for one that is not wired in yet (PagePlaceholder as its
// view), where a container needs a page to show.
class PlaceholderController : public plat::ViewController
{
    Q_OBJECT
public:
    PlaceholderController(const QString& title, qreal visibleWidth, QObject* parent = nullptr);
    void loadView() override;

private:
    QString title_;
    qreal visibleWidth_;
};
