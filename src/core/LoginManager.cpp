#include "core/LoginManager.h"

#include <QCoreApplication>
#include <atomic>

#include "core/CMDHelper.h"
#include "core/UserManager.h"

namespace {
std::atomic<LoginManager*> s_instance{nullptr};
}

LoginManager* LoginManager::instance()
{
    static LoginManager* manager = [] {
        auto* made = new LoginManager;
        if (QCoreApplication::instance())
            made->moveToThread(QCoreApplication::instance()->thread());
        s_instance = made;
        return made;
    }();
    return manager;
}

LoginManager::LoginManager()
{
    connect(UserManager::instance(), &UserManager::loginEnded, this, &LoginManager::onLoginEnded);
}

void LoginManager::doLogin(CMDHelper* request)
{
    setCmdHelper(request);
    // A background login: it joins a login already running instead of
    // restarting it, and leaves the current receiver of UserManager alone.
    QMetaObject::invokeMethod(
        this, [] { UserManager::instance()->doLogin(nullptr); }, Qt::AutoConnection);
}

void LoginManager::setCmdHelper(CMDHelper* request)
{
    CMDHelper* displaced = nullptr;
    {
        QMutexLocker lock(&m_mutex);
        if (_cmdHelper != request)
            displaced = _cmdHelper;
        _cmdHelper = request;
        // Posting under the lock: the displaced request cannot finish its
        // destructor (it unparks itself first) until the call is queued.
        if (displaced)
            endLater(displaced, false);
    }
}

CMDHelper* LoginManager::cmdHelper() const
{
    QMutexLocker lock(&m_mutex);
    return _cmdHelper;
}

void LoginManager::unpark(CMDHelper* request)
{
    LoginManager* manager = s_instance.load();
    if (!manager)
        return;
    QMutexLocker lock(&manager->m_mutex);
    if (manager->_cmdHelper == request)
        manager->_cmdHelper = nullptr;
}

void LoginManager::onLoginEnded(bool success)
{
    QMutexLocker lock(&m_mutex);
    if (!_cmdHelper)
        return;
    endLater(_cmdHelper, success);
    _cmdHelper = nullptr;
}

// Queued into the request's own thread; dropped if the request is destroyed
// first. Never re-entrant with whoever ended the login.
void LoginManager::endLater(CMDHelper* request, bool success)
{
    QMetaObject::invokeMethod(
        request, [request, success] { request->doCallAfterLogined(success); }, Qt::QueuedConnection);
}
