/*
 * Keeps one processor for the whole process and decides which class it is. SP() makes it on first
 * use through changeSPWithSPInfo(), which looks at the carrier information, the verified flag and
 * the edition, and goes to the carrier tables only for a verified number. Each change passes
 * through replaceCurrent(), which puts off the release of the old processor.
 */
#include "crbt/SPProc.h"

#include "core/Global.h"
#include "core/UserInfo.h"
#include "core/UserSPInfo.h"
#include "crbt/SPProcCT.h"
#include "crbt/SPProcCUCCShangHai.h"
#include "crbt/SPProcGeneral.h"
#include "crbt/SPProcUnknown.h"
#include "crbt/SPProcUnkonwnWL.h"
#include "crbt/SPProcUnsupport.h"

#include "platform/MainThread.h"

#include <QCoreApplication>
#include <QHash>
#include <utility>
#include <functional>

namespace {

using Maker = std::function<std::shared_ptr<SPProcGeneral>(const std::shared_ptr<UserSPInfo>&)>;

template <class T>
Maker maker()
{
    return [](const std::shared_ptr<UserSPInfo>& spinfo) { return std::make_shared<T>(spinfo); };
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

// One current processor. A replaced one stays alive while a wizard it
// opened still holds its resume, and is released only after the call that
// replaced it has returned (it may be running on it).
std::shared_ptr<SPProcGeneral>& current()
{
    static std::shared_ptr<SPProcGeneral> processor;
    return processor;
}

void replaceCurrent(std::shared_ptr<SPProcGeneral> next)
{
    // The posted empty function holds a reference to the old processor until the event loop runs
    // it, so a method of that processor still on the stack can finish. Without an application
    // object the reference is dropped on return.
    std::shared_ptr<SPProcGeneral> old = std::exchange(current(), std::move(next));
    if (old && QCoreApplication::instance())
        plat::MainThread::post(QCoreApplication::instance(), [old] {});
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

void SPProc::resetForTesting()
{
    replaceCurrent(nullptr);
}

// Needs a non-null spinfo. Only the first three characters of the area count: carrier 3 with
// "0211" finds "021", with "010" it falls back to "-1". Carrier 1 has no "-1", so its other areas
// get the general processor, as does an unlisted carrier.
std::shared_ptr<SPProcGeneral> SPProc::selectSPWithSPInfo(const std::shared_ptr<UserSPInfo>& spinfo)
{
    const auto table = carrierTables().constFind(spinfo->spcode());
    if (table == carrierTables().constEnd())
        return std::make_shared<SPProcGeneral>(spinfo);
    QString area = spinfo->areacode();
    if (area.size() > 3)
        area = area.left(3);
    auto entry = table->constFind(area);
    if (entry == table->constEnd())
        entry = table->constFind(QStringLiteral("-1"));
    if (entry == table->constEnd())
        return std::make_shared<SPProcGeneral>(spinfo);
    return (*entry)(spinfo);
}

SPProcGeneral* SPProc::changeSPWithSPInfo(const std::shared_ptr<UserSPInfo>& spinfo)
{
    const std::shared_ptr<UserInfo> user = Global::getUserInfo();
    const int istruemobile = user ? user->istruemobile() : 0;
    std::shared_ptr<SPProcGeneral> next;
    // Without carrier information any non-zero flag gives the unsupported processor. With it, only
    // the value 1 reaches the tables; other values give an unknown processor, chosen by edition.
    if (!spinfo) {
        if (istruemobile != 0)
            next = std::make_shared<SPProcUnsupport>(spinfo);
        else
            next = std::make_shared<SPProcUnknown>(spinfo);
    } else if (istruemobile != 1) {
        const int edition = Global::currentTarget();
        if (edition >= 3 && edition <= 6)
            next = std::make_shared<SPProcUnkonwnWL>(spinfo);
        else
            next = std::make_shared<SPProcUnknown>(spinfo);
    } else {
        next = selectSPWithSPInfo(spinfo);
    }
    replaceCurrent(std::move(next));
    return current().get();
}
