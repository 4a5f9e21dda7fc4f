/*
 * Answers the base page's and the core services' calls by passing them on to the ring-back tone
 * classes. install() registers one shared object for both hook interfaces, plus the saver of the
 * upload list. operationOf() turns an event's payload into a plain record, so its caller needs no
 * operation classes.
 */
#include "crbt/CRBTServiceHooks.h"

#include "core/StateSavers.h"
#include "crbt/CRBTManager.h"
#include "crbt/CRBTSetting.h"
#include "crbt/SPProc.h"
#include "crbt/SPProcGeneral.h"
#include "crbt/UploadList.h"
#include "platform/MainThread.h"

void CRBTServiceHooks::install()
{
    // The hooks are registered by address; a static object keeps that address valid after
    // install() returns.
    static CRBTServiceHooks hooks;
    CrbtHooks::setInstance(&hooks);
    CarrierProcessorHook::setInstance(&hooks);
    StateSavers::setSaver(StateSavers::Store::UploadList, [] { UploadList::instance()->saveTrackToDisk(); });
}

CrbtHooks::Operation CRBTServiceHooks::operationOf(const QVariantMap& userInfo)
{
    Operation out;
    // A missing key or a value of another type gives a null pointer, and the result keeps its
    // defaults.
    const CRBTOperationPtr operation = userInfo.value(CRBTManager::kCRBTKeyOperation).value<CRBTOperationPtr>();
    if (!operation)
        return out;
    out.valid = true;
    out.state = operation->state();
    out.resultCode = operation->resultCode();
    out.resultMsg = operation->resultMsg();
    // Only settings, CRBTReplace included, fill in these fields.
    if (const auto* setting = dynamic_cast<const CRBTSetting*>(operation.get())) {
        out.isClearSetting = setting->isClearSetting();
        out.cmdPhase = setting->cmdPhase();
        if (const SetCrbtInfoPtr info = setting->crbtInfo()) {
            out.idtype = info->idtype;
            out.crbtInfo = QVariant::fromValue(info);
        }
    }
    return out;
}

bool CRBTServiceHooks::onSetDefault_target_action_context(const TrackInfoPtr& track, const plat::Action& action,
                                                          const QVariant& context)
{
    return SPProc::SP()->onSetDefault_target_action_context(track, action, context);
}

void CRBTServiceHooks::doUpload(const TrackInfoPtr& track)
{
    // Uploads run on the main thread.
    plat::MainThread::runAndWait([&track] { CRBTManager::instance()->doUpload(track); });
}

void CRBTServiceHooks::changeSPWithSPInfo(const std::shared_ptr<UserSPInfo>& spinfo)
{
    SPProc::changeSPWithSPInfo(spinfo);
}
