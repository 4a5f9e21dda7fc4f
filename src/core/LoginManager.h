#pragma once

#include <QMutex>
#include <QObject>

class CMDHelper;

// The place where a request that needs a logged-in user waits: it starts a
// login for it and, when the login ends, has it resent or answered with none.
// Holds at most one parked request; one lives for the process.
class LoginManager : public QObject
{
    Q_OBJECT

public:
    static LoginManager* instance();

    // Parks the request in place of any parked one (which is answered with
    // none) and starts a login, or joins the one running. Any thread.
    void doLogin(CMDHelper* request);
    // Replaces the parked request; a displaced one is answered with none.
    void setCmdHelper(CMDHelper* request);
    CMDHelper* cmdHelper() const;
    // Empties the slot when it holds this request (it was cancelled or
    // released). Safe from any thread, also before the first instance().
    static void unpark(CMDHelper* request);

private:
    LoginManager();
    void onLoginEnded(bool success);
    static void endLater(CMDHelper* request, bool success);

    mutable QMutex m_mutex;
    // Never dangling: a request leaves the slot before it is destroyed.
    CMDHelper* _cmdHelper = nullptr;
};
