#pragma once

#include "catalogue/pages/PageBaseAlert.h"
#include "core/CMDHelper.h"

// A compact, non-scrolling list of the first 20 tones of one top list
// (newest, hottest or recommended) across all columns, for embedding; the
// embedding page hears through its action when the list has loaded.
class NewHotRingListController : public PageBaseAlert
{
    Q_OBJECT
public:
    NewHotRingListController();
    ~NewHotRingListController() override;

    void viewDidLoad() override;
    void doLoadDataWith_objType_target_action(const QString& topType, const QString& objType,
                                              const plat::Action& action);
    void CMDCallback_data_cmd(CMDHelper* request, const QVariant& data, const QString& cmd) override;

    QString _objType;
    QString _curTopType;

private:
    QPointer<CMDHelper> _cmdHotList;
};
