/*
 * Downloads one URL on a pool worker, turning Qt's asynchronous reply into a call that returns
 * when the transfer is over. main() publishes its stack-based loop and timer under
 * m_operationLock, starts the request and spins the loop; the reply's signals feed the connection
 * hooks, and continueMainProc() ends the loop. A normal end, an error, a time-out and a cancel
 * from another thread can compete, so claimEnding() lets a single one report. Redirects start a
 * new request inside the same loop.
 */
#include "playback/ZetURLConn.h"

#include "platform/Network.h"

#include <QEventLoop>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <limits>
#include <optional>

namespace {

// The seventeenth redirect in a row is not followed and ends as a failure.
constexpr int kMaxRedirects = 16;

// A small scanner in the manner of the reply-header rules: skips blanks,
// matches words without regard to case.
class Scanner
{
public:
    explicit Scanner(const QString& text) : m_text(text) {}

    // Matches a prefix, not a whole word, and moves on only when it matches.
    bool word(const QString& w)
    {
        skipBlanks();
        if (!m_text.mid(m_pos, w.size()).startsWith(w, Qt::CaseInsensitive))
            return false;
        m_pos += int(w.size());
        return true;
    }

    // Reads an optional sign and digits. Without digits, or when the value does not fit 64 bits,
    // it returns false and leaves both the value and the number's position alone, so the caller
    // can try another token there.
    bool number(qint64* value)
    {
        skipBlanks();
        int end = m_pos;
        if (end < m_text.size() && (m_text[end] == u'+' || m_text[end] == u'-'))
            ++end;
        while (end < m_text.size() && m_text[end].isDigit())
            ++end;
        bool ok = false;
        const qint64 parsed = m_text.mid(m_pos, end - m_pos).toLongLong(&ok);
        if (!ok)
            return false;
        *value = parsed;
        m_pos = end;
        return true;
    }

private:
    void skipBlanks()
    {
        while (m_pos < m_text.size() && m_text[m_pos].isSpace())
            ++m_pos;
    }

    QString m_text;
    int m_pos = 0;
};

// "eee, dd MMM yyyy HH:mm:ss ZZZZ" with English names; invalid when it does
// not parse.
QDateTime parseHttpDate(const QString& text)
{
    const QString trimmed = text.trimmed();
    // The zone is whatever follows the last blank; the part before it must match the date pattern
    // exactly.
    const int lastSpace = int(trimmed.lastIndexOf(u' '));
    if (lastSpace < 0)
        return {};
    const QString zone = trimmed.mid(lastSpace + 1);
    QDateTime date = QLocale::c().toDateTime(trimmed.left(lastSpace), QStringLiteral("ddd, dd MMM yyyy HH:mm:ss"));
    if (!date.isValid())
        return {};
    int offsetSeconds = 0;
    QString rest = zone;
    // The prefix may stand alone or carry an offset, so "GMT", "GMT+0200" and "+02:00" all pass,
    // while a named zone such as "EST" makes the date invalid.
    if (rest.startsWith(QLatin1String("GMT"), Qt::CaseInsensitive) || rest.startsWith(QLatin1String("UTC"), Qt::CaseInsensitive))
        rest = rest.mid(3);
    if (!rest.isEmpty()) {
        rest.remove(u':');
        // A zone is a sign and four digits (HHMM): anything longer would
        // overflow the offset.
        if (rest.size() != 5 || (rest[0] != u'+' && rest[0] != u'-'))
            return {};
        const QStringView digits = QStringView(rest).mid(1);
        // QChar::isDigit() also accepts digits of other scripts, hence the extra ASCII test before
        // toInt().
        if (!std::all_of(digits.begin(), digits.end(), [](QChar c) { return c.isDigit() && c.unicode() < 0x80; }))
            return {};
        const int hhmm = digits.toInt();
        if (hhmm % 100 >= 60)
            return {};
        // For "+0130", hhmm is 130: 130 / 100 gives 1 hour and 130 % 100 gives 30 minutes,
        // together 5400 seconds.
        offsetSeconds = (rest[0] == u'-' ? -1 : 1) * (hhmm / 100 * 3600 + hhmm % 100 * 60);
    }
    // Relabels the clock time as UTC without shifting it; the offset is then taken off. 12:00 with
    // +0200 becomes 10:00 UTC.
    date.setTimeSpec(Qt::UTC);
    return date.addSecs(-offsetSeconds);
}

} // namespace

ZetURLConn::ZetURLConn() = default;
ZetURLConn::~ZetURLConn() = default;

// The empty URL makes main() skip the transfer, so a subclass has to override this to download
// anything.
QUrl ZetURLConn::makeURL()
{
    return {};
}

bool ZetURLConn::urlConnWillRun()
{
    return true;
}

// main() also comes here after a failure, a cancel during the run or a transfer that was never
// started, so a receiver must look at isError() and isCancelled() rather than take the callback
// for success.
void ZetURLConn::urlConnDidFinished()
{
    HandleCallback();
}

QUrl ZetURLConn::targetURL() const
{
    std::lock_guard lock(m_operationLock);
    return m_targetURL;
}

void ZetURLConn::main()
{
    if (isCancelled()) {
        unsetCallbackSelector();
        return;
    }
    const QUrl target = makeURL();
    {
        // targetURL() may be called from other threads while the worker stores the value.
        std::lock_guard lock(m_operationLock);
        m_targetURL = target;
    }
    if (target.isValid() && !target.isEmpty()) {
        urlRequest = QNetworkRequest(target);
        urlRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        // Byte offsets must be those of the file, never of a compressed body.
        urlRequest.setRawHeader("Accept-Encoding", "identity");
        FinalURL = target;
        if (urlConnWillRun() && !isCancelled()) {
            QObject context;
            // The worker's own manager keeps its connections open for the next operation.
            QNetworkAccessManager* manager = plat::Network::manager();
            QEventLoop loop;
            QTimer timer;
            timer.setSingleShot(true);
            timer.setInterval(kIdleTimeoutMs);
            QObject::connect(&timer, &QTimer::timeout, &context, [this] { handleTimeout(); });
            {
                // From here on a cancel on another thread can reach the loop through
                // continueMainProc(); one that came earlier found no context and only left its
                // flags.
                std::lock_guard lock(m_operationLock);
                m_runContext = &context;
                m_manager = manager;
                m_loop = &loop;
                m_timer = &timer;
            }
            // A cancel that came in between leaves nothing to run.
            if (!hasEnded()) {
                timer.start();
                startRequest(urlRequest);
                // cancel() clears this flag before it claims the ending, so a cancel that found no
                // context may still have passed the hasEnded() test above. Without this second
                // test the loop would run on until the reply ended by itself.
                if (isShouldKeepRunning.load())
                    loop.exec();
            }
            {
                // The loop, timer and context live on this stack frame. Clearing the pointers
                // under the lock keeps a late cancel from using them after they are gone.
                std::lock_guard lock(m_operationLock);
                m_runContext = nullptr;
                m_manager = nullptr;
                m_loop = nullptr;
                m_timer = nullptr;
            }
            if (m_reply) {
                // Disconnected first, so that signals from the abort do not run the handlers
                // again.
                m_reply->disconnect(&context);
                plat::Network::abort(m_reply);
                delete m_reply;
                m_reply = nullptr;
            }
        }
    }
    urlConnDidFinished();
    unsetCallbackSelector();
}

void ZetURLConn::startRequest(const QNetworkRequest& request)
{
    // Both values belong to one response; a redirect starts over, so its body bytes do not count
    // towards the next reply's length.
    m_responseSeen = false;
    m_bodyBytes = 0;
    m_reply = m_manager->get(request);
    QObject* context = m_runContext.data();
    QObject::connect(m_reply, &QNetworkReply::metaDataChanged, context, [this] { onMetaData(); });
    QObject::connect(m_reply, &QNetworkReply::readyRead, context, [this] { onReadyRead(); });
    QObject::connect(m_reply, &QNetworkReply::finished, context, [this] { onReplyFinished(); });
}

// Runs from three signals but lets each response through once. Until there is an HTTP status it
// does nothing and waits for the next signal.
void ZetURLConn::onMetaData()
{
    if (m_responseSeen || !m_reply || hasEnded())
        return;
    if (!m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())
        return;
    m_responseSeen = true;
    connection_didReceiveResponse();
}

void ZetURLConn::onReadyRead()
{
    // The response hook has to come before the first body bytes, and it may end the operation,
    // which is why hasEnded() is tested again below.
    onMetaData();
    if (!m_reply)
        return;
    if (!m_reply->isOpen())
        return;
    const QByteArray data = m_reply->readAll();
    m_bodyBytes += data.size();
    if (!data.isEmpty() && !hasEnded())
        connection_didReceiveData(data);
}

void ZetURLConn::onReplyFinished()
{
    if (!m_reply)
        return;
    // Picks up headers and bytes not yet delivered, so that the length check below sees the whole
    // body.
    onMetaData();
    onReadyRead();
    if (hasEnded()) {
        continueMainProc();
        return;
    }
    const QUrl location = m_reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
    if (isStatusCodeRedirect() && location.isValid() && m_redirects < kMaxRedirects) {
        ++m_redirects;
        // The target may be relative: "b.mp3" answered for "/a/c.mp3" becomes "/a/b.mp3".
        QNetworkRequest next(m_reply->url().resolved(location));
        // The redirect hook restores headers but not attributes, so the manual policy is set anew
        // for each hop.
        next.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        next = connection_willSendRequest_redirectResponse(next);
        m_reply->disconnect(m_runContext.data());
        // Deleted later because this code runs inside the reply's own finished signal.
        m_reply->deleteLater();
        m_reply = nullptr;
        startRequest(next);
        return;
    }
    // A status of 400 or more was cancelled on the response already. Qt can
    // end a reply whose connection closed early without an error: a body
    // shorter than announced is a broken transfer all the same.
    const bool shortBody = ContentLength > 0 && m_bodyBytes < ContentLength;
    // With a ContentLength of 1000, 600 received bytes are a failure; a ContentLength of 0, as
    // after a missing header, turns that check off. A redirect status still present here had no
    // usable target or exceeded the limit.
    if (m_reply->error() != QNetworkReply::NoError || isStatusCodeRedirect() || !m_responseSeen || shortBody) {
        if (claimEnding())
            connection_didFailWithError(m_reply->errorString());
    } else if (claimEnding()) {
        connectionDidFinishLoading();
    }
    continueMainProc();
}

// The atomic exchange gives true to one caller only, whether it is the worker or a cancelling
// thread.
bool ZetURLConn::claimEnding()
{
    bool expected = false;
    return m_ended.compare_exchange_strong(expected, true);
}

void ZetURLConn::continueMainProc()
{
    // Held throughout, so that main() cannot clear the pointers between the test and their use.
    std::lock_guard lock(m_operationLock);
    isShouldKeepRunning.store(false);
    if (!m_runContext)
        return;
    if (QThread::currentThread() == m_runContext->thread()) {
        m_timer->stop();
        m_loop->quit();
        return;
    }
    // Timer, reply and loop belong to the worker, so another thread only posts the work to it. The
    // lambda reads m_reply when it runs, because a redirect may have replaced the reply by then.
    QTimer* timer = m_timer;
    QEventLoop* loop = m_loop;
    QMetaObject::invokeMethod(
        m_runContext.data(),
        [this, timer, loop] {
            timer->stop();
            plat::Network::abort(m_reply);
            loop->quit();
        },
        Qt::QueuedConnection);
}

void ZetURLConn::cancel()
{
    if (!markCancelled())
        return;
    // The worker stops its transfer on its own thread; the failure callback
    // runs here, without any of this operation's locks held, so it may take
    // the locks of whatever it reports to.
    continueMainProc();
    if (claimEnding())
        connection_didFailWithError(QString());
}

// A time-out is handled as a cancel: isCancelled() becomes true and the failure hook gets an empty
// text. The 30 seconds count from the last response, redirect or data, not from the start.
void ZetURLConn::handleTimeout()
{
    cancel();
}

void ZetURLConn::connection_didReceiveResponse()
{
    StatusCode = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (StatusCode >= 400) {
        // Already on the worker, so the loop is told to quit directly. The headers stay unparsed
        // and the error page's body never reaches the data hook.
        cancel();
        return;
    }
    proccessHTTPResponseHeaders(m_reply->rawHeaderPairs());
    if (m_timer)
        m_timer->start();
}

QNetworkRequest ZetURLConn::connection_willSendRequest_redirectResponse(const QNetworkRequest& request)
{
    if (m_timer)
        m_timer->start();
    FinalURL = request.url();
    // The request for the next hop starts without headers. If one of the original headers is
    // missing, all are copied with their original values, so "Accept-Encoding: identity" and
    // whatever a subclass added to urlRequest survive the redirect.
    bool missing = false;
    for (const QByteArray& name : urlRequest.rawHeaderList())
        missing = missing || !request.hasRawHeader(name);
    if (!missing)
        return request;
    QNetworkRequest copy(request);
    for (const QByteArray& name : urlRequest.rawHeaderList())
        copy.setRawHeader(name, urlRequest.rawHeader(name));
    return copy;
}

void ZetURLConn::connection_didReceiveData(const QByteArray&)
{
    if (m_timer)
        m_timer->start();
}

void ZetURLConn::connectionDidFinishLoading()
{
    continueMainProc();
}

void ZetURLConn::connection_didFailWithError(const QString&)
{
    // The pool reads this after the operation to decide whether to cancel its other operations.
    m_isError.store(true);
    continueMainProc();
}

// Rewrites each header field on every call, so nothing of an earlier response, such as a redirect,
// remains. Missing headers give an empty text, a ContentLength of 0, an invalid date or positions
// of -1.
void ZetURLConn::proccessHTTPResponseHeaders(const QList<QPair<QByteArray, QByteArray>>& headers)
{
    auto header = [&](const char* name) -> std::optional<QString> {
        for (const auto& [key, value] : headers) {
            if (key.compare(name, Qt::CaseInsensitive) == 0)
                return QString::fromLatin1(value);
        }
        return std::nullopt;
    };
    ContentType = header("Content-Type").value_or(QString());
    ContentLength = header("Content-Length").value_or(QString()).trimmed().toLongLong();
    LastModified = header("Last-Modified") ? parseHttpDate(*header("Last-Modified")) : QDateTime();
    AcceptRanges = header("Accept-Ranges").value_or(QString()) == QLatin1String("bytes") ? 1 : 0;
    ContentRange = header("Content-Range").value_or(QString());
    ContentRangeFirstBytePos = ContentRangeLastBytePos = ContentRangeInstanceLength = -1;
    if (!ContentRange.isEmpty()) {
        Scanner scan(ContentRange);
        qint64 value = -1;
        if (scan.word(QStringLiteral("bytes")) && scan.number(&value)) {
            ContentRangeFirstBytePos = value;
            if (scan.word(QStringLiteral("-"))) {
                bool haveLast = scan.number(&value);
                if (haveLast)
                    ContentRangeLastBytePos = value;
                if (scan.word(QStringLiteral("/")) && scan.number(&value)) {
                    ContentRangeInstanceLength = value;
                    if (!haveLast)
                        ContentRangeLastBytePos = value - 1;
                }
            }
        }
        // Positions no file has are malformed: negative ones, an end before
        // the start or not below the length, or an end whose next byte
        // overflows.
        const qint64 first = ContentRangeFirstBytePos;
        const qint64 last = ContentRangeLastBytePos;
        const qint64 length = ContentRangeInstanceLength;
        // One bad value discards all three: "bytes 0-1000/1000" is refused because the last valid
        // position is 999.
        if (first < 0 || last < -1 || length < -1 || last == std::numeric_limits<qint64>::max()
            || (last != -1 && (last < first || (length != -1 && last >= length))))
            ContentRangeFirstBytePos = ContentRangeLastBytePos = ContentRangeInstanceLength = -1;
    }
    ETag = header("ETag").value_or(QString());
}

bool ZetURLConn::isStatusCodeRedirect() const
{
    return StatusCode >= 300 && StatusCode <= 399;
}

bool ZetURLConn::isStatusCodeSuccess() const
{
    return true;
}

bool ZetURLConn::isSupportRangeHeader() const
{
    return AcceptRanges == 1;
}

bool ZetURLConn::checkLastModifiedWithExpectedDate(const QDateTime& expected) const
{
    // A date missing on either side cannot show a change, so it counts as a match.
    if (!expected.isValid() || !LastModified.isValid())
        return true;
    return expected == LastModified;
}

bool ZetURLConn::checkContentRangeWithExpectedOffset_Length_FullLength(qint64 offset, qint64 length,
                                                                      qint64 fullLength) const
{
    // A length of -1 means up to the end of the file. Offset 200 of 1000 bytes then expects 800:
    // the range must be 200 to 999 of 1000, and ContentLength must be 800 as well.
    const qint64 expectedLength = length == -1 ? fullLength - offset : length;
    return ContentRangeInstanceLength == fullLength && ContentRangeFirstBytePos == offset
           && ContentRangeLastBytePos - ContentRangeFirstBytePos + 1 == expectedLength && expectedLength == ContentLength;
}
