#pragma once

#include "server/CommandQuery.h"

#include <QJsonObject>
#include <QString>
#include <QVariantMap>

#include <map>
#include <mutex>
#include <optional>

class Catalogue;
class CommandHandler;
struct ServerOptions;

// The user's carrier: the ring-back tone library with its states and limits,
// the opening of the ring-back tone and DIY functions, and the uploads that
// become personal tones or activity works. A setting, an upload's review and
// an opening request are pending until the carrier delay has passed; they
// settle when the user's library or state is next read. A DIY work uploaded
// while the DIY places or the personal places are all taken is kept aside,
// out of the library and its lists, until it is set once the user has freed
// both; an upload is registered only by the user who made it.
class CarrierDesk
{
public:
    // Carrier-side result codes in "data"."res".
    static constexpr int kResOk = 1;
    static constexpr int kResLibraryFull = 1004;
    static constexpr int kResUnknownTone = 1007; // the user's own tone named is not (or no longer) at the carrier
    static constexpr int kResContactLibraryFull = 1008;
    static constexpr int kResTooManyCallers = 1009;
    static constexpr int kResOtherCarrier = 2007;
    static constexpr int kResOpenRequested = 2005;
    static constexpr int kResCodeRefused = 1013; // the SMS gateway refused to send another code yet
    // Uploaded tones are numbered from here, beyond 32 bits.
    static constexpr qint64 kUploadIdBase = 4000000000LL;
    // Works of one user its uploads keep aside at most (fitting a library to
    // a newly verified number's places may set more aside).
    static constexpr int kMaxAside = 20;
    // A registration names a work and perhaps its listening copy, each by its upload's address.
    static constexpr int kMaxAddresses = 2;
    // Works a user without a verified number keeps at most: no carrier limits apply to them.
    static constexpr int kMaxUnverifiedWorks = 50;

    CarrierDesk(Catalogue& db, const ServerOptions& options, CommandHandler& handler);

    // user: the requesting user's row, empty when none.
    QJsonObject getCrbtList(const CommandQuery& q, const QString& base, const QVariantMap& user);
    QJsonObject setUserCrbt(const CommandQuery& q, const QVariantMap& user);
    QJsonObject settingUserCrbt(const CommandQuery& q, const QVariantMap& user);
    QJsonObject delCrbtSetting(const CommandQuery& q, const QVariantMap& user);
    QJsonObject getUserCrbtState(const QVariantMap& user);
    QJsonObject getCrbtSpinfo(const QVariantMap& user);
    QJsonObject openCrbt(const CommandQuery& q, const QVariantMap& user);
    QJsonObject getUploadurl(const CommandQuery& q, const QString& base, const QVariantMap& user);
    // base: this server's address as the request named it.
    QJsonObject uploadUserring(const CommandQuery& q, const QString& base, const QVariantMap& user);
    // An SMS a phone sent to the carrier: the one a route-5 opening names
    // (recipient and body) opens that function for every account verified
    // with the sender's number, after the carrier delay. False when the
    // carrier takes no action on it.
    bool receiveSms(const QString& from, const QStringList& recipients, const QString& body);

    // The carrier of a mainland mobile number by its prefix (1, 2 or 3) and
    // its area code by the fourth digit.
    static int carrierOf(const QString& mobile);
    static QString areaOf(const QString& mobile);

private:
    struct Limits
    {
        int crbtmax, onsetcrbtmax, setnummax, diymax;
    };
    // As announced (negative: none given).
    Limits limitsOf(int carrier) const;
    // As enforced for the user, the carrier's defaults in place of missing figures.
    Limits limitsFor(const QVariantMap& user) const;
    // The user's DIY tones, and all tones, in the library (works kept aside
    // left out); the user's DIY works kept aside, or only those the user's
    // uploads put there.
    int diyInLibrary(qint64 uid);
    int inLibrary(qint64 uid);
    int diyAside(qint64 uid, bool byUploads);
    // The stored names of the uploads the address text names, each at this
    // server (its loopback names on the port it listens on, or on the port
    // base names, a forward's); empty unless the user made every one of them.
    QStringList ownUploads(const QString& addresses, const QString& base, qint64 uid);
    static bool isVerified(const QVariantMap& user);

    QJsonObject setTone(const QVariantMap& user, qint64 ringid, int idtype, const QStringList& callers,
                        const QString& callername);
    // The opening steps a test chose (ServerOptions): the route object of a
    // function in the carrier information, the answer to an opening request
    // (none: the carrier's own), and the functions closed at start.
    QJsonObject openingRoute(int route, int type) const;
    std::optional<QJsonObject> chosenOpeningAnswer(int type, const QString& phone, const QString& pwd, qint64 uid);
    void closeServicesAtStart();
    // Records an opening the carrier finishes after its delay; false when not stored.
    bool requestOpening(qint64 uid, int type);

    static bool takesSettingInReview(int state);
    // Settles what the carrier has finished for the user, and fits the
    // library to the user's limits.
    void settle(const QVariantMap& user);
    // A library over the user's limits (filled before the number was
    // verified, or under another carrier's) keeps what callers hear and the
    // earliest; the rest wait aside, a DIY work before a catalogue tone, and
    // none of what waits then counts against the user's uploads.
    void fitLibrary(const QVariantMap& user);
    // Marks a user_crbt row pending until the delay has passed; false when
    // not stored. Its two writes belong to the caller's transaction.
    bool makePending(qint64 rowId, int pendingState, int finalState);
    // A never reused number; -1 when it could not be stored.
    qint64 nextId();
    QJsonObject toneJson(const QVariantMap& row, const QString& base) const;

    // One carrier request of a user at a time, so a limit checked is the
    // limit kept; other users' requests go on meanwhile.
    std::unique_lock<std::mutex> lockUser(qint64 uid);
    std::mutex m_locksMutex;
    std::map<qint64, std::mutex> m_userLocks;
    Catalogue& m_db;
    const ServerOptions& m_options;
    CommandHandler& m_handler;
};
