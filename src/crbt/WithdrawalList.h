#pragma once

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

// Withdrawals of registrations the user let go that the server has not yet
// answered, kept in "wd.plist" from one run to the next. Each is sent when
// kept, again after every login that ends well and whenever the network
// comes back while signed in, until the server answers that it no longer
// holds the work. Kept per user: only the user who let it go withdraws it.
// Main thread only.
class WithdrawalList : public QObject
{
    Q_OBJECT

public:
    static inline const QString kFileName = QStringLiteral("wd.plist");

    static WithdrawalList* instance();

    // Replaces the list with the file's, then watches logins and the network.
    // A file that cannot be read is kept aside as ".bad".
    void loadByDisk();
    // Keeps the signed-in user's registration, then sends its withdrawal.
    void add(qint64 ringid);
    // Sends every kept withdrawal of the signed-in user not already on its way.
    void sendAll();
    // The kept registrations of every user.
    QList<qint64> ringids() const;

    // Library/VornKepSetup_Caches/Local/wd.plist
    static QString filePath();

private:
    WithdrawalList() = default;
    struct Kept
    {
        qint64 ringid = 0;
        int uid = 0;
    };
    void watch();
    void send(const Kept& kept);
    void remove(const Kept& kept);
    bool saveToDisk() const;

    QList<Kept> m_list;
    QSet<qint64> m_sending;
    QSet<qint64> m_again;
    bool m_watching = false;
};
