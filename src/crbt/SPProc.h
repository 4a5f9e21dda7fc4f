#pragma once

#include <QString>
#include <memory>

class SPProcGeneral;
class UserSPInfo;

// Holds the current carrier processor, chosen from the user's carrier-service
// information, the verified-number flag and the edition.
class SPProc
{
public:
    SPProc() = delete;

    // Never null: made from the logged-in user's information when there is none.
    static SPProcGeneral* SP();
    // Drops the current processor (and any continuation it held) and makes a new one.
    static SPProcGeneral* changeSPWithSPInfo(const std::shared_ptr<UserSPInfo>& spinfo);
    // By carrier and area, for a verified number.
    static std::shared_ptr<SPProcGeneral> selectSPWithSPInfo(const std::shared_ptr<UserSPInfo>& spinfo);
    // No processor, as in a fresh process: the next SP() makes one.
    static void resetForTesting();
};
