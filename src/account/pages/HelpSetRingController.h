/*
 * Declares a settings page that is the data source and the delegate of its own table. The row
 * names in _maSetting decide the counts and the contents, so adding a row starts there.
 */
#pragma once

#include "shell/PageBase.h"

#include <QStringList>

// The older settings page ("设置"): the cache row and the only-on-Wi-Fi
// switch, each acting through its own controls.
class HelpSetRingController : public PageBase, public plat::TableViewDataSource, public plat::TableViewDelegate
{
    Q_OBJECT
public:
    explicit HelpSetRingController(QObject* parent = nullptr);

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void initSettingData();
    // Needs the table, so it may run only after viewDidLoad.
    void doLoadData();

    // Gives 0 until initSettingData has filled the list.
    int numberOfSectionsInTableView(plat::TableView*) override { return int(_maSetting.size()); }
    int tableView_numberOfRowsInSection(plat::TableView*, int section) override;
    plat::TableViewCell* tableView_cellForRowAtIndexPath(plat::TableView* table, const plat::IndexPath& path) override;
    qreal tableView_heightForRowAtIndexPath(plat::TableView*, const plat::IndexPath&) override { return 44; }
    void tableView_willDisplayCell_forRowAtIndexPath(plat::TableView*, plat::TableViewCell* cell,
                                                      const plat::IndexPath& path) override;
    void tableView_didSelectRowAtIndexPath(plat::TableView* table, const plat::IndexPath& path) override;

    // Null until viewDidLoad creates it.
    plat::TableView* tableViewSetting = nullptr;

private:
    // Row names by section; a name is what UCSettingCell::bindData receives to set up its row.
    QList<QStringList> _maSetting;
};
