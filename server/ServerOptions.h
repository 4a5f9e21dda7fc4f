#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

// Command line of ringserver, including the fault switches that tests use to
// make file transfers misbehave.
struct ServerOptions
{
    int port = -1; // -1: the settings' port
    QString dataDir;
    QString settingsFile;
    bool testControl = false; // allow /_test/options to change the faults at run time
    QString updateAddress;    // offered by check_in
    bool updateForced = false;
    QString updatePackage;    // a zip published and signed, offered by check_in instead of updateAddress
    QString updateKeyFile;    // base64 of the Ed25519 private seed that signs it
    // Unsigned (greeting) uploads: bytes one uid may store, and bytes the
    // uploads folder may hold before they are refused.
    qint64 uploadQuota = 32ll << 20;
    qint64 uploadTotal = 1ll << 30;
    // After a quit signal, how long the replies in flight may take before
    // the server ends without them.
    int shutdownGraceSecs = 10;
    // How long a write to the catalogue waits for another program's write.
    int busyTimeoutSecs = 5;
    // The catalogue's log is taken in once it holds this many kilobytes, and
    // cut back to them once no reader holds it.
    int logLimitKb = 4096;

    // Faults for served files (audio, uploads, pictures).
    qint64 throttle = 0;      // bytes per second; 0 unlimited
    qint64 dropAfter = 0;     // close the connection after this many body bytes; 0 never
    bool wrongContentType = false;
    bool html404 = false;
    qint64 lastModifiedShift = 0; // seconds added to every file's Last-Modified
    bool ignoreRange = false;
    QString only;             // the faults apply only to paths containing this text

    // How long the carrier takes to settle a setting, an upload's review or
    // an opening request (milliseconds); changeable at run time.
    qint64 carrierDelayMs = 5000;

    // get_message's reply spoiled on purpose (MessageDesk::Fault); changeable at run time.
    int messageReply = 0;
    // The carrier's opening steps (0: the carrier's own): the route of the
    // ring-back tone and of the DIY function in the carrier information, its
    // phone-check mode, and the "res" every opening request is answered with.
    int crbtRoute = 0;
    int diyRoute = 0;
    int checkPhoneMode = 0;
    int openResult = 0;
    // The DIY places every carrier announces and keeps (0: the carrier's own).
    int diymax = 0;
    // The carrier answers a tone's deletion with success but keeps the tone.
    bool keepDeleted = false;
    // Every user's ring-back tone and DIY functions are closed at start.
    bool servicesClosed = false;

    // Parses argv; false with a message in *error for an unknown or bad option.
    bool parse(const QStringList& args, QString* error);
    // Applies one fault by its option name without the dashes ("throttle", ...).
    bool setFault(const QString& name, const QString& value);
    bool faultApplies(const QString& path) const;
    // The carrier-step options by name ("crbt-route", "diymax" ...); false when not one of them or bad.
    bool setCarrierStep(const QString& name, const QString& value);

    static QString usage();
};
