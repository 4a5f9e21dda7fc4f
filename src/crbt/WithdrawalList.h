#pragma once

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QtGlobal>

// Withdrawals of registrations the user let go that the server has not yet
// answered, kept in "wd.plist" from one run to the next. Each is sent when
// kept, again after every login that ends well, whenever the network
// comes back and whenever the server answers again after a request went
// unanswered, while signed in, until the server answers it (not with a
// request to try again). What the carrier holds is asked right before each
// is sent: a registration still waiting aside is withdrawn, and a declined
// work's also from a place of the library no setting uses; never a tone set
// since (from another device, or by a setting under way). Kept per user:
// only the user whose registration it is withdraws it. Bounded in number and
// age. Main thread only.
class WithdrawalList : public QObject
{
    Q_OBJECT

public:
    static inline const QString kFileName = QStringLiteral("wd.plist");
    static constexpr int kMaxKept = 50;
    static constexpr qint64 kMaxAgeMs = 30LL * 24 * 3600 * 1000;

    // What of a registration is withdrawn: only one waiting aside (a
    // draft's), or also one its upload put in a free place of the library
    // while no setting uses it (a work the user declined).
    enum Reach { AsideOnly, AsideOrUnset };

    static WithdrawalList* instance();

    // Replaces the list with the file's, then watches logins and the network.
    // A file that cannot be read is kept aside as ".bad".
    void loadByDisk();
    // Keeps the registration of the user uid (0 when not known: the next
    // user signed in sends it, and the server withdraws only a registration
    // of the user asking), then sends it when that user is signed in.
    void add(qint64 ringid, int uid, Reach reach = AsideOnly);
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
        qint64 since = 0; // ms since the epoch, program clock
        Reach reach = AsideOnly;
    };
    void watch();
    bool dropOld();
    void send(const Kept& kept);
    void ended(const Kept& kept, bool answered);
    void remove(const Kept& kept);
    bool saveToDisk() const;

    QList<Kept> m_list;
    QSet<qint64> m_sending;
    QSet<qint64> m_again;
    bool m_watching = false;
};
