#include "SPProc.h"

#include "Global.h"
#include "SPProcCT.h"
#include "SPProcCUCCShangHai.h"
#include "SPProcGeneral.h"
#include "SPProcUnknown.h"
#include "SPProcUnkonwnWL.h"
#include "SPProcUnsupport.h"
#include "UserInfo.h"
#include "UserSPInfo.h"

#include <QHash>
#include <functional>

namespace {

using Maker = std::function<std::unique_ptr<SPProcGeneral>(const std::shared_ptr<UserSPInfo>&)>;

template <class T>
Maker maker()
{
    return [](const std::shared_ptr<UserSPInfo>& spinfo) { return std::make_unique<T>(spinfo); };
}

// Carrier code -> area -> processor; "-1" is the carrier's default.
const QHash<int, QHash<QString, Maker>>& carrierTables()
{
    static const QHash<int, QHash<QString, Maker>> tables{
        {1, {{QStringLiteral("020"), maker<SPProcGeneral>()}}},
        {2, {{QStringLiteral("-1"), maker<SPProcCT>()}, {QStringLiteral("057"), maker<SPProcCT>()}}},
        {3, {{QStringLiteral("-1"), maker<SPProcGeneral>()}, {QStringLiteral("021"), maker<SPProcCUCCShangHai>()}}},
    };
    return tables;
}

// Only one processor exists at a time; the old one is released once
// nothing it runs needs it any more.
std::unique_ptr<SPProcGeneral>& current()
{
    static std::unique_ptr<SPProcGeneral> processor;
    return processor;
}

void replaceCurrent(std::unique_ptr<SPProcGeneral> next)
{
    std::unique_ptr<SPProcGeneral> old = std::move(current());
    current() = std::move(next);
    // A wizard or prompt of the old processor may be the caller: it goes later.
    if (old)
        old.release()->deleteLater();
}

} // namespace

SPProcGeneral* SPProc::SP()
{
    if (!current()) {
        const std::shared_ptr<UserInfo> user = Global::getUserInfo();
        return changeSPWithSPInfo(user ? user->spinfo() : nullptr);
    }
    return current().get();
}

std::unique_ptr<SPProcGeneral> SPProc::selectSPWithSPInfo(const std::shared_ptr<UserSPInfo>& spinfo)
{
    const auto table = carrierTables().constFind(spinfo->spcode());
    if (table == carrierTables().constEnd())
        return std::make_unique<SPProcGeneral>(spinfo);
    QString area = spinfo->areacode();
    if (area.size() > 3)
        area = area.left(3);
    auto entry = table->constFind(area);
    if (entry == table->constEnd())
        entry = table->constFind(QStringLiteral("-1"));
    if (entry == table->constEnd())
        return std::make_unique<SPProcGeneral>(spinfo);
    return (*entry)(spinfo);
}

SPProcGeneral* SPProc::changeSPWithSPInfo(const std::shared_ptr<UserSPInfo>& spinfo)
{
    const std::shared_ptr<UserInfo> user = Global::getUserInfo();
    const int istruemobile = user ? user->istruemobile() : 0;
    std::unique_ptr<SPProcGeneral> next;
    if (!spinfo) {
        if (istruemobile != 0)
            next = std::make_unique<SPProcUnsupport>(spinfo);
        else
            next = std::make_unique<SPProcUnknown>(spinfo);
    } else if (istruemobile != 1) {
        const int edition = Global::currentTarget();
        if (edition >= 3 && edition <= 6)
            next = std::make_unique<SPProcUnkonwnWL>(spinfo);
        else
            next = std::make_unique<SPProcUnknown>(spinfo);
    } else {
        next = selectSPWithSPInfo(spinfo);
    }
    replaceCurrent(std::move(next));
    return current().get();
}
