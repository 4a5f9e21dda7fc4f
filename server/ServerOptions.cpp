/*
 * Turns command-line words into the fields of ServerOptions and tells which paths the faults
 * touch. parse() walks the arguments once, handles the start-up options itself and hands any name
 * left over to setFault(), which tries setCarrierStep() for the numeric carrier options. Since
 * setFault() takes a bare name and value, a fault can also be changed without parse(). Fields are
 * written as the arguments are met, so after a failed parse the earlier ones stay set.
 */
#include "server/ServerOptions.h"

namespace {

// Leaves *out alone when the text is not a whole decimal number. Negative numbers pass, since
// last-modified-shift may go backwards; callers add their own limits.
bool toCount(const QString& text, qint64* out)
{
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    if (!ok)
        return false;
    *out = value;
    return true;
}

// Empty text means on, because parse() passes the bare switches with an empty value. Other text,
// such as "0", "off" or "True" (case counts), means off and is not reported as an error.
bool toFlag(const QString& text)
{
    return text.isEmpty() || text == QLatin1String("1") || text == QLatin1String("true") || text == QLatin1String("on");
}

} // namespace

bool ServerOptions::setFault(const QString& name, const QString& value)
{
    if (name == QLatin1String("throttle"))
        return toCount(value, &throttle) && throttle >= 0;
    if (name == QLatin1String("drop-after"))
        return toCount(value, &dropAfter) && dropAfter >= 0;
    if (name == QLatin1String("last-modified-shift"))
        return toCount(value, &lastModifiedShift);
    if (name == QLatin1String("carrier-delay")) {
        bool ok = false;
        // Fractions are allowed: "0.25" is stored as 250 ms. The upper limit is one day.
        const double seconds = value.toDouble(&ok);
        if (!ok || seconds < 0 || seconds > 86400)
            return false;
        carrierDelayMs = qint64(seconds * 1000);
        return true;
    }
    if (name == QLatin1String("message-reply")) {
        // The position in this list is the number stored: normal 0, null 1, wrong-types 2.
        // Reordering it changes what messageReply means to its readers.
        static const QStringList kReplies{QStringLiteral("normal"), QStringLiteral("null"), QStringLiteral("wrong-types")};
        messageReply = int(kReplies.indexOf(value));
        // indexOf() gives -1 for an unknown word; the field goes back to normal, so an earlier
        // choice is lost along with the refused one.
        if (messageReply < 0) {
            messageReply = 0;
            return false;
        }
        return true;
    }
    // False means either another name or a bad value. Both may fall through, because no carrier
    // name is matched below and a bad value still ends in false.
    if (setCarrierStep(name, value))
        return true;
    // Any text is accepted; an empty one lifts the filter again.
    if (name == QLatin1String("only")) {
        only = value;
        return true;
    }
    if (name == QLatin1String("wrong-content-type"))
        wrongContentType = toFlag(value);
    else if (name == QLatin1String("html-404"))
        html404 = toFlag(value);
    else if (name == QLatin1String("ignore-range"))
        ignoreRange = toFlag(value);
    else
        return false;
    return true;
}

// A field is written only when name, number and range all fit; otherwise the chain ends in the
// last else and the old value stays. For example, "10" is refused for crbt-route but taken for
// diy-route.
bool ServerOptions::setCarrierStep(const QString& name, const QString& value)
{
    // Parsed before the name is known, so each branch has to test ok itself.
    bool ok = false;
    const int number = value.toInt(&ok);
    if (name == QLatin1String("crbt-route") && ok && number >= 0 && number <= 9)
        crbtRoute = number;
    else if (name == QLatin1String("diy-route") && ok && number >= 0 && number <= 10)
        diyRoute = number;
    else if (name == QLatin1String("check-phone-mode") && ok && number >= 0)
        checkPhoneMode = number;
    else if (name == QLatin1String("open-result") && ok && number >= 0)
        openResult = number;
    else if (name == QLatin1String("diymax") && ok && number >= 0)
        diymax = number;
    else if (name == QLatin1String("keep-deleted") && ok)
        keepDeleted = number != 0;
    else
        return false;
    return true;
}

// A plain, case-sensitive substring test, not a pattern: with only set to "b/c", the path "/ab/cd"
// matches.
bool ServerOptions::faultApplies(const QString& path) const
{
    return only.isEmpty() || path.contains(only);
}

// error must not be null, as it is written without a check. Parsing stops at the first bad
// argument, and when an option is repeated the last value wins.
bool ServerOptions::parse(const QStringList& args, QString* error)
{
    // Faults that stand alone on the command line, although setFault() gives them a value. A
    // switch missing from this list would swallow the argument after it.
    static const QStringList kSwitches{QStringLiteral("wrong-content-type"), QStringLiteral("html-404"),
                                       QStringLiteral("ignore-range")};
    // Element 0 is the program's name.
    for (int i = 1; i < args.size(); ++i) {
        const QString arg = args.at(i);
        if (!arg.startsWith(QLatin1String("--"))) {
            *error = QStringLiteral("unexpected argument: %1").arg(arg);
            return false;
        }
        const QString name = arg.mid(2);
        if (name == QLatin1String("test-control")) {
            testControl = true;
            continue;
        }
        if (name == QLatin1String("services-closed")) {
            servicesClosed = true;
            continue;
        }
        if (name == QLatin1String("update-forced")) {
            updateForced = true;
            continue;
        }
        if (kSwitches.contains(name)) {
            // The result can be ignored: these names are all known to setFault(), and its flags
            // accept any text.
            setFault(name, QString());
            continue;
        }
        if (i + 1 >= args.size()) {
            *error = QStringLiteral("%1 needs a value").arg(arg);
            return false;
        }
        // Steps past the value so that the loop does not read it as an option. It is taken as it
        // stands, even with leading dashes: "--data --port" sets dataDir to "--port".
        const QString value = args.at(++i);
        if (name == QLatin1String("port")) {
            bool ok = false;
            port = value.toInt(&ok);
            // 0 is allowed and asks for a free port. -1 is refused, being the default that stands
            // for the settings' port.
            if (!ok || port < 0 || port > 65535) {
                *error = QStringLiteral("bad port: %1").arg(value);
                return false;
            }
        } else if (name == QLatin1String("data")) {
            dataDir = value;
        } else if (name == QLatin1String("settings")) {
            settingsFile = value;
        } else if (name == QLatin1String("update-address")) {
            updateAddress = value;
        } else if (name == QLatin1String("update-package")) {
            updatePackage = value;
        } else if (name == QLatin1String("update-key")) {
            updateKeyFile = value;
        } else if (name == QLatin1String("upload-quota") || name == QLatin1String("upload-total")) {
            bool ok = false;
            // Both byte limits share this check, and the option's name then picks the field. Zero
            // is a valid limit.
            const qint64 bytes = value.toLongLong(&ok);
            if (!ok || bytes < 0) {
                *error = QStringLiteral("bad byte count: %1 %2").arg(arg, value);
                return false;
            }
            (name == QLatin1String("upload-quota") ? uploadQuota : uploadTotal) = bytes;
        } else if (name == QLatin1String("shutdown-grace") || name == QLatin1String("busy-timeout")) {
            bool ok = false;
            const int seconds = value.toInt(&ok);
            // From zero to one hour, for both waiting times.
            if (!ok || seconds < 0 || seconds > 3600) {
                *error = QStringLiteral("bad seconds: %1 %2").arg(arg, value);
                return false;
            }
            (name == QLatin1String("shutdown-grace") ? shutdownGraceSecs : busyTimeoutSecs) = seconds;
        } else if (name == QLatin1String("log-limit")) {
            bool ok = false;
            logLimitKb = value.toInt(&ok);
            // From 64 KB up to 1048576 KB, which is 1 GB.
            if (!ok || logLimitKb < 64 || logLimitKb > (1 << 20)) {
                *error = QStringLiteral("bad kilobytes: %1 %2").arg(arg, value);
                return false;
            }
        } else if (!setFault(name, value)) {
            *error = QStringLiteral("unknown option or bad value: %1 %2").arg(arg, value);
            return false;
        }
    }
    return true;
}

// The defaults quoted here are typed by hand, such as 32 MB, 10 seconds and 4096 KB. Change them
// together with the initial values in the struct, and add each new option here as well.
QString ServerOptions::usage()
{
    return QStringLiteral(
        "usage: ringserver [--port N] [--data DIR] [--settings FILE]\n"
        "  --port N                 listen on 127.0.0.1:N (0 picks a free port; default: the settings' port)\n"
        "  --data DIR               catalogue, generated audio, uploads and requests.log\n"
        "  --settings FILE          shared settings (appid, signkey)\n"
        "  --update-address URL     offered by check_in; --update-forced makes it forced\n"
        "  --update-package ZIP     offer this package, signed, with its .sig beside it\n"
        "  --update-key FILE        the package's Ed25519 signing key (base64 of the 32-byte seed)\n"
        "  --upload-quota BYTES     uploads one uid may store (default 32 MB)\n"
        "  --upload-total BYTES     bytes the uploads folder may hold (default 1 GB)\n"
        "  --shutdown-grace S       after SIGTERM, SIGHUP or SIGINT, replies in flight get S seconds (default 10)\n"
        "  --busy-timeout S         a write waits S seconds for another program's write to the catalogue (default 5)\n"
        "  --log-limit KB           the catalogue's log is taken in at KB kilobytes and cut back to them\n"
        "                           once no reader holds it (default 4096)\n"
        "faults for served files (tests):\n"
        "  --throttle BPS           send at most BPS bytes per second\n"
        "  --drop-after N           close the connection after N body bytes\n"
        "  --wrong-content-type     answer text/html\n"
        "  --html-404               answer 404 with an HTML page\n"
        "  --last-modified-shift S  add S seconds to Last-Modified\n"
        "  --ignore-range           answer 200 with the whole file\n"
        "  --carrier-delay S        the carrier settles settings, reviews and openings after S seconds (default 5)\n"
        "  --only TEXT              apply the faults only to paths containing TEXT\n"
        "  --message-reply KIND     get_message answers normal, null (\"data\": null) or wrong-types data\n"
        "  --test-control           allow GET /_test/options?name=value to change faults,\n"
        "                           ?freeze-clock=1 and ?advance-clock=S to stop the server's clock\n"
        "                           and move it S seconds forward, and ?hold=X and ?release=X to hold\n"
        "                           the command X (or the paths starting with X, when it starts\n"
        "                           with /) before its reply; GET /_test/held?name=X answers how\n"
        "                           many requests wait under that hold, GET /_test/lock-waits how\n"
        "                           many writes so far waited for another program's write\n"
        "the carrier's opening steps (tests):\n"
        "  --crbt-route N           the ring-back tone's opening route 1-9 in the carrier information\n"
        "  --diy-route N            the DIY function's opening route 1-10\n"
        "  --check-phone-mode N     the carrier information's phone-check mode\n"
        "  --open-result RES        answer every opening request with this result code\n"
        "  --diymax N               every carrier offers N DIY places (0: the carrier's own)\n"
        "  --keep-deleted 1         the carrier answers a tone's deletion with success but keeps the tone\n"
        "  --services-closed        every user's ring-back tone and DIY functions are closed at start\n");
}
