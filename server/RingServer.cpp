#include "server/RingServer.h"

#include "server/AudioStore.h"
#include "server/Catalogue.h"
#include "server/CommandHandler.h"
#include "server/CommandQuery.h"
#include "server/GenerationQueue.h"
#include "server/MultipartBody.h"
#include "server/PictureStore.h"
#include "server/RequestLog.h"
#include "server/RequestPool.h"
#include "server/WebDesk.h"

#include "platform/AtomicFile.h"
#include "platform/Crypto.h"
#include "platform/Paths.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QThread>

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <limits>
#include <thread>

#include <sys/socket.h>

namespace {

constexpr size_t kMaxPayload = 32u << 20; // uploads and form bodies above 32 MB are refused
constexpr size_t kMaxParts = 16;          // an upload has three

std::string utf8(const QString& text)
{
    return text.toStdString();
}

QString qs(const std::string& text)
{
    return QString::fromStdString(text);
}

QString contentTypeFor(const QString& path)
{
    const QString ext = QFileInfo(path).suffix().toLower();
    if (ext == QLatin1String("mp3"))
        return QStringLiteral("audio/mpeg");
    // The client's downloader takes AAC tones only under this type.
    if (ext == QLatin1String("m4a") || ext == QLatin1String("m4r"))
        return QStringLiteral("audio/aac");
    if (ext == QLatin1String("wav"))
        return QStringLiteral("audio/wav");
    if (ext == QLatin1String("png"))
        return QStringLiteral("image/png");
    if (ext == QLatin1String("jpg") || ext == QLatin1String("jpeg"))
        return QStringLiteral("image/jpeg");
    return QStringLiteral("application/octet-stream");
}

QString httpDate(const QDateTime& time)
{
    return QLocale::c().toString(time.toUTC(), QStringLiteral("ddd, dd MMM yyyy hh:mm:ss 'GMT'"));
}

enum class RangeAnswer { Whole, Part, Unsatisfiable };

// A Range header against a file of size bytes, as RFC 9110 has it: another
// unit, several ranges or a header that does not parse are ignored (the whole
// file); positions past what a number holds are clamped; one satisfiable
// "bytes" range is a part.
RangeAnswer parseRange(const QString& header, qint64 size, qint64* first, qint64* last)
{
    static const QRegularExpression kRange(QStringLiteral("^\\s*bytes\\s*=\\s*(\\d*)\\s*-\\s*(\\d*)\\s*$"),
                                           QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = kRange.match(header);
    const QString from = m.captured(1);
    const QString to = m.captured(2);
    if (!m.hasMatch() || (from.isEmpty() && to.isEmpty()))
        return RangeAnswer::Whole;
    auto number = [](const QString& digits) {
        bool ok = false;
        const qint64 v = digits.toLongLong(&ok);
        return ok ? v : std::numeric_limits<qint64>::max();
    };
    if (from.isEmpty()) {
        const qint64 suffix = number(to);
        if (suffix == 0 || size <= 0)
            return RangeAnswer::Unsatisfiable;
        *first = std::max<qint64>(0, size - suffix);
        *last = size - 1;
        return RangeAnswer::Part;
    }
    *first = number(from);
    const qint64 end = to.isEmpty() ? std::numeric_limits<qint64>::max() : number(to);
    if (end < *first)
        return RangeAnswer::Whole; // an invalid range-spec
    if (*first >= size)
        return RangeAnswer::Unsatisfiable;
    *last = std::min(end, size - 1);
    return RangeAnswer::Part;
}

constexpr const char* kTooLarge = "request body too large";
constexpr const char* kTooManyParts = "too many parts in the request body";

// Refuses a body past the limits with 413 and the reason, and closes the
// connection after the reply: the rest of that body is never read, however
// long the peer goes on.
void refuseBody(httplib::Request& req, httplib::Response& res, const std::string& reason)
{
    res.status = 413;
    // So the library's reply says "Connection: close" instead of offering to keep it.
    req.headers.erase("Connection");
    req.set_header("Connection", "close");
    // A reply whose body provider fails once the body is out ends the
    // connection; the library offers no other way to end it from here.
    res.set_content_provider(reason.size(), "text/plain", [reason](size_t offset, size_t length, httplib::DataSink& sink) {
        sink.write(reason.data() + offset, length);
        return false;
    });
}

// The library holds to the payload limit only a body that states its
// length; one sent in chunks, or up to the end of the connection, it reads
// whole. So every body is read here piece by piece into the request as the
// library fills it, and refused with 413 as soon as it passes the limit. A
// multipart body is read the same way, as plain bytes, so that its
// boundaries and part headers count too, and split into its parts
// afterwards; one of more than kMaxParts parts is refused as well.
httplib::Server::HandlerWithContentReader bounded(std::function<void(const httplib::Request&, httplib::Response&)> handler)
{
    return [handler = std::move(handler)](const httplib::Request& req, httplib::Response& res,
                                          const httplib::ContentReader& read) {
        auto& request = const_cast<httplib::Request&>(req);
        // The library would read a stated length past the limit to its end.
        if (req.get_header_value<uint64_t>("Content-Length") > kMaxPayload)
            return refuseBody(request, res, kTooLarge);
        const bool multipart = req.is_multipart_form_data();
        const std::string boundary = multipart ? MultipartBody::boundaryOf(req.get_header_value("Content-Type")) : std::string();
        if (multipart && boundary.empty()) {
            res.status = 400;
            return;
        }
        // The library's reader parses a body of a multipart type itself.
        const auto type = request.headers.equal_range("Content-Type").first;
        std::string declared;
        if (multipart)
            std::swap(type->second, declared);
        // Parts are counted by their delimiters as they come, so that a body
        // of many small parts is refused at once rather than at the limit.
        const std::string delimiter = "\r\n--" + boundary;
        size_t scanned = 0;
        size_t delimiters = 0;
        bool tooLarge = false;
        bool tooManyParts = false;
        const bool whole = read([&](const char* data, size_t length) {
            tooLarge = request.body.size() + length > kMaxPayload;
            if (tooLarge)
                return false;
            request.body.append(data, length);
            if (!multipart)
                return true;
            for (size_t at = request.body.find(delimiter, scanned); at != std::string::npos;
                 at = request.body.find(delimiter, scanned)) {
                ++delimiters;
                scanned = at + delimiter.size();
            }
            if (request.body.size() >= delimiter.size())
                scanned = std::max(scanned, request.body.size() - delimiter.size() + 1);
            // Each part follows one, and one more closes the body.
            tooManyParts = delimiters > kMaxParts + 1;
            return !tooManyParts;
        });
        if (multipart)
            std::swap(type->second, declared);
        if (tooLarge)
            return refuseBody(request, res, kTooLarge);
        if (tooManyParts)
            return refuseBody(request, res, kTooManyParts);
        // Otherwise a failed read has the library's answer already.
        if (!whole)
            return;
        if (multipart) {
            switch (MultipartBody::parse(request.body, boundary, kMaxParts, &request.files)) {
            case MultipartBody::Outcome::Parsed:
                break;
            case MultipartBody::Outcome::TooManyParts:
                return refuseBody(request, res, kTooManyParts);
            case MultipartBody::Outcome::Malformed:
                res.status = 400;
                return;
            }
            std::string().swap(request.body);
        }
        handler(req, res);
    };
}

RequestLog::Arguments noArguments()
{
    return {};
}

// The demo catalogue's web pages, by the name its messages, activities and
// advertisements link (and the site the recommendation SMS names): a title
// and its text.
struct WebPage
{
    const char* name;
    const char* title;
    const char* body;
};

const WebPage kWebPages[] = {
    {"tips", "铃声小贴士",
     "<p>想让重要的人一打来就被认出？给TA设一首专属来电铃声：</p>"
     "<ol><li>在铃声库里试听并下载喜欢的铃声；</li><li>点“设为来电铃声”，选择指定联系人；</li>"
     "<li>在通讯录里选好联系人，设置就完成了。</li></ol>"
     "<p>没有专属铃声的联系人来电时，仍然响起默认铃声。</p>"},
    {"activity", "铃声达人招募",
     "<p>铃声达人招募开始啦！</p>"
     "<p>用DIY录一段你的原创铃声，上传到活动专区参加评选。人气最高的作品将成为本期达人铃声，推荐给所有铃友。</p>"
     "<p>在“活动”页找到本活动，点“参加”即可报名。</p>"},
    {"guide", "铃声下载指南",
     "<p>三步下载铃声：</p>"
     "<ol><li>在铃声库里按分类、排行或搜索找到铃声；</li><li>点铃声试听，满意后点“下载”；</li>"
     "<li>下载好的铃声在侧边菜单的“本地铃声库”里，可设为来电铃声或短信铃声。</li></ol>"
     "<p>建议在Wi-Fi下下载，节省流量。</p>"},
    {"promo", "热门彩铃",
     "<p>大家都在用的热门彩铃，一键设置，让朋友打来时先听到你的好歌。</p>"
     "<p>开通彩铃功能后，在“热门彩铃”栏目里挑选设置即可。</p>"},
    {"spring", "春季铃声征集",
     "<p>春季铃声征集即将开始，敬请期待！</p>"
     "<p>届时上传你录制的春日主题铃声，优秀作品将收入铃声库。</p>"},
    {"notice", "系统公告",
     "<p>欢迎使用铃声客户端！</p>"
     "<p>这里有海量来电铃声、短信铃声和彩铃，还可以用DIY录制属于你自己的铃声。"
     "使用中遇到问题，欢迎通过侧边菜单的“意见反馈”告诉我们。</p>"},
    {"app", "铃声客户端", "<p>海量好听的铃声，免费试听、下载，一键设为来电铃声、短信铃声和彩铃。</p>"},
};

const char* kNotFoundPage = "<html><head><meta charset=\"utf-8\"><title>404 Not Found</title></head>"
                            "<body><h1>404 Not Found</h1></body></html>";

} // namespace

RingServer::RingServer(const ServerOptions& options, const QVariantMap& settings)
    : m_options(options)
    , m_appId(settings.value(QStringLiteral("appid")).toString())
    , m_signKey(settings.value(QStringLiteral("signkey")).toString())
    , m_web(std::make_unique<WebDesk>(settings, m_clock))
{
}

RingServer::~RingServer() = default;

ServerOptions RingServer::faults() const
{
    std::lock_guard lock(m_optionsMutex);
    return m_options;
}

int RingServer::bind(QString* error)
{
    const QString data = m_options.dataDir;
    if (!QDir().mkpath(data)) {
        *error = QStringLiteral("cannot create the data folder %1").arg(data);
        return -1;
    }
    plat::AtomicFile::removeLeftovers(data);
    m_catalogue = std::make_unique<Catalogue>(data + QLatin1Char('/') + QLatin1String(Catalogue::kFileName),
                                              m_options.busyTimeoutSecs * 1000, m_options.logLimitKb);
    if (!m_catalogue->isOpen()) {
        *error = QStringLiteral("cannot open the catalogue: %1").arg(m_catalogue->lastError());
        return -1;
    }
    m_commands = std::make_unique<CommandHandler>(*m_catalogue, m_options, m_clock, data, m_signKey);
    // Generation is processor-bound: half the cores, so requests keep the rest.
    m_generation = std::make_unique<GenerationQueue>(std::max(2, QThread::idealThreadCount() / 2));
    m_audio = std::make_unique<AudioStore>(data + QStringLiteral("/audio"), *m_generation);
    m_pictures = std::make_unique<PictureStore>(data + QStringLiteral("/img"), *m_generation,
                                                [this](const QString& kind, qint64 number) { return pictureInUse(kind, number); });
    m_log = std::make_unique<RequestLog>(data + QStringLiteral("/requests.log"));
    const QString uploads = data + QStringLiteral("/uploads");
    QDir().mkpath(uploads);
    for (const QFileInfo& stored : QDir(uploads).entryInfoList(QDir::Files))
        m_uploadedBytes += stored.size();

    m_http = std::make_unique<httplib::Server>();
    m_http->set_payload_max_length(kMaxPayload);
    // A slow or idle peer holds a request thread only this long.
    m_http->set_read_timeout(5, 0);
    m_http->set_write_timeout(10, 0);
    m_http->set_keep_alive_timeout(2);
    m_http->set_keep_alive_max_count(100);
    // Headers and body go out in separate writes: without this, a kept-alive
    // connection holds every small reply's body back for the peer's delayed ACK.
    m_http->set_tcp_nodelay(true);
    m_http->set_socket_options([this](int sock) {
        httplib::default_socket_options(sock);
        m_listenSocket = sock;
    });
    // The library answers 416 itself, before any handler, to a Range it cannot
    // parse; such a header is ignored instead and the request served.
    m_http->set_error_handler(httplib::Server::HandlerWithResponse(
        [this](const httplib::Request& req, httplib::Response& res) {
            return redispatchIgnoringRange(req, res) ? httplib::Server::HandlerResponse::Handled
                                                     : httplib::Server::HandlerResponse::Unhandled;
        }));
    const std::string command = kCommandPath;
    get(command, [this](const auto& req, auto& res, const auto&) { handleCommand(req, res); });
    post(command, [this](const auto& req, auto& res) { handleCommand(req, res); });
    get(R"(/audio/(\d{1,12})\.(mp3|m4a))", [this](const auto& req, auto& res, const auto& m) { handleAudio(req, res, m); });
    get(R"(/uploads/([A-Za-z0-9._-]{1,160}))",
        [this](const auto& req, auto& res, const auto& m) { handleStoredFile(req, res, m.value(1), QStringLiteral("uploads")); });
    get(R"(/heads/([A-Za-z0-9._-]{1,60}))",
        [this](const auto& req, auto& res, const auto& m) { handleStoredFile(req, res, m.value(1), QStringLiteral("heads")); });
    get(R"(/img/([a-z]+-\d{1,9}\.png))", [this](const auto& req, auto& res, const auto& m) { handlePicture(req, res, m.value(1)); });
    get(R"(/stat/(\d{1,12}))", [this](const auto& req, auto& res, const auto&) { handleStat(req, res); });
    get(R"(/web/([A-Za-z0-9_-]{1,40})\.html)", [this](const auto& req, auto& res, const auto& m) { handleWebPage(req, res, m.value(1)); });
    post("/upload", [this](const auto& req, auto& res) { handleUpload(req, res, false); });
    post("/weixinclient/fileupload.htm", [this](const auto& req, auto& res) { handleUpload(req, res, true); });
    post(kSmsPath, [this](const auto& req, auto& res) { handleSms(req, res); });
    m_web->install(*m_http, *m_log, [this](const std::string& pattern, PostHandler handler) { post(pattern, std::move(handler)); });
    // Last, so that they take only what no route did: a body sent where
    // nothing reads it is held to the same limit before the 404.
    const auto nowhere = bounded([](const httplib::Request&, httplib::Response& res) { res.status = 404; });
    m_http->Post(".*", nowhere);
    m_http->Put(".*", nowhere);
    m_http->Patch(".*", nowhere);
    m_http->Delete(".*", nowhere);
    if (m_options.testControl) {
        m_http->Get("/_test/options", [this](const auto& req, auto& res) { handleTestOptions(req, res); });
        m_http->Get("/_test/held", [this](const auto& req, auto& res) { handleTestHeld(req, res); });
        m_http->Get("/_test/lock-waits", [this](const auto&, auto& res) {
            res.status = 200;
            res.set_content(std::to_string(m_catalogue->writesThatWaited()), "text/plain");
        });
    }

    if (m_options.port == 0)
        m_port = m_http->bind_to_any_port("127.0.0.1");
    else if (m_http->bind_to_port("127.0.0.1", m_options.port))
        m_port = m_options.port;
    if (m_port <= 0) {
        *error = QStringLiteral("cannot listen on 127.0.0.1:%1").arg(m_options.port);
        return -1;
    }
    // From here on the port is the one listened on, which the server's own addresses name.
    m_options.port = m_port;
    // The library listens with a backlog of 5; listening again raises it.
    if (m_listenSocket < 0 || ::listen(m_listenSocket, kListenBacklog) != 0) {
        *error = QStringLiteral("cannot raise the listen backlog");
        return -1;
    }
    return m_port;
}

void RingServer::get(const std::string& pattern, Handler handler)
{
    m_http->Get(pattern, [this, handler](const httplib::Request& req, httplib::Response& res) {
        m_gate.pass(QString(), qs(req.path));
        QStringList captures;
        for (size_t i = 0; i < req.matches.size(); ++i)
            captures << qs(req.matches[i].str());
        handler(req, res, captures);
    });
    m_getRoutes.emplace_back(QRegularExpression(QStringLiteral("^(?:%1)$").arg(qs(pattern))), std::move(handler));
}

void RingServer::post(const std::string& pattern, PostHandler handler)
{
    m_http->Post(pattern, bounded(std::move(handler)));
}

bool RingServer::redispatchIgnoringRange(const httplib::Request& req, httplib::Response& res)
{
    // Only the library's own 416: ours carries a Content-Range.
    if (res.status != 416 || res.has_header("Content-Range") || !req.has_header("Range") ||
        (req.method != "GET" && req.method != "HEAD"))
        return false;
    auto& request = const_cast<httplib::Request&>(req);
    request.ranges.clear();
    const QString path = qs(req.path);
    for (const auto& [pattern, handler] : m_getRoutes) {
        const QRegularExpressionMatch match = pattern.match(path);
        if (match.hasMatch()) {
            res = httplib::Response();
            handler(req, res, match.capturedTexts());
            return true;
        }
    }
    return false;
}

bool RingServer::pictureInUse(const QString& kind, qint64 number) const
{
    static const QHash<QString, QString> kQueries{
        {QStringLiteral("tone"), QStringLiteral("SELECT 1 FROM tones WHERE id = ?")},
        {QStringLiteral("column"), QStringLiteral("SELECT 1 FROM columns WHERE id = ?")},
        {QStringLiteral("rec"), QStringLiteral("SELECT 1 FROM recommends WHERE id = ?")},
        {QStringLiteral("act"), QStringLiteral("SELECT 1 FROM activities WHERE actid = ?")},
        {QStringLiteral("ad"), QStringLiteral("SELECT 1 FROM ads WHERE adid = ?")},
        {QStringLiteral("popup"), QStringLiteral("SELECT 1 FROM ads WHERE adid = ?")},
    };
    const QString query = kQueries.value(kind);
    return !query.isEmpty() && !m_catalogue->row(query, {number}).isEmpty();
}

bool RingServer::takeUploadQuota(const QString& uid, qint64 bytes, QString* why)
{
    std::lock_guard lock(m_uploadMutex);
    qint64& mine = m_uploadedByUid[uid];
    if (mine + bytes > m_options.uploadQuota) {
        *why = QStringLiteral("quota of uid %1").arg(uid);
        return false;
    }
    if (m_uploadedBytes + bytes > m_options.uploadTotal) {
        *why = QStringLiteral("uploads full");
        return false;
    }
    mine += bytes;
    m_uploadedBytes += bytes;
    return true;
}

void RingServer::returnUploadQuota(const QString& uid, qint64 bytes)
{
    std::lock_guard lock(m_uploadMutex);
    m_uploadedBytes -= bytes;
    m_uploadedByUid[uid] -= bytes;
}

bool RingServer::run(const std::function<void()>& serving)
{
    if (m_http) {
        // Requests are taken once the pool's threads are started, which on a
        // busy machine takes a noticeable while; the library accepts right
        // after it has the pool.
        m_http->new_task_queue = [this, serving] {
            auto* pool = new RequestPool(kRequestThreads);
            m_gate.setWaitHook([pool](bool waiting) { pool->standIn(waiting); });
            serving();
            return pool;
        };
    }
    const bool served = m_http && m_http->listen_after_bind();
    m_gate.setWaitHook(nullptr);
    std::lock_guard lock(m_runMutex);
    m_served = true;
    return served || m_stopping;
}

void RingServer::stop()
{
    std::lock_guard lock(m_runMutex);
    if (m_stopping || m_served || !m_http)
        return;
    m_stopping = true;
    m_gate.openAll();
    // The listening socket shut down fails the accept loop (also one not
    // running yet): new connections are refused, and the library's pool
    // finishes the connections it has before run() returns. The library's
    // own stop would end every streamed reply at its next piece.
    ::shutdown(m_listenSocket, SHUT_RDWR);
}

void RingServer::closeCatalogue()
{
    if (m_catalogue)
        m_catalogue->close();
}

QString RingServer::baseUrl(const httplib::Request& req) const
{
    static const QRegularExpression kHost(QStringLiteral("^[A-Za-z0-9.\\-\\[\\]:]{1,100}$"));
    const QString host = qs(req.get_header_value("Host"));
    if (kHost.match(host).hasMatch())
        return QStringLiteral("http://") + host;
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port);
}

void RingServer::sendJson(httplib::Response& res, QJsonObject reply) const
{
    const qint64 timespan = QDateTime::currentMSecsSinceEpoch();
    const QByteArray data = QJsonDocument(reply.value(QStringLiteral("data")).toObject()).toJson(QJsonDocument::Compact);
    reply.insert(QStringLiteral("timespan"), timespan);
    reply.insert(QStringLiteral("hash"), plat::Crypto::md5HexUpper(data + QByteArray::number(timespan) + m_signKey.toUtf8()));
    res.status = 200;
    res.set_content(QJsonDocument(reply).toJson(QJsonDocument::Compact).toStdString(), "application/json; charset=utf-8");
}

void RingServer::handleCommand(const httplib::Request& req, httplib::Response& res)
{
    QByteArray raw;
    if (req.method == "POST" && !req.body.empty()) {
        raw = QByteArray::fromStdString(req.body);
    } else {
        const size_t mark = req.target.find('?');
        if (mark != std::string::npos)
            raw = QByteArray::fromStdString(req.target.substr(mark + 1));
    }
    const CommandQuery query = CommandQuery::parse(raw);
    const QString service = query.value(QStringLiteral("service"));
    const QString method = qs(req.method);
    // The form POST of the profile carries its picture after the signed fields.
    const QString why = query.verify(m_appId, m_signKey, {QStringLiteral("headpic")});
    if (!why.isEmpty()) {
        m_log->write(method, service.isEmpty() ? QStringLiteral("?") : service, query.pairs(),
                     QStringLiteral("refused: %1").arg(why));
        sendJson(res, QJsonObject{{QStringLiteral("code"), kBadSignature},
                                  {QStringLiteral("msg"), QStringLiteral("签名校验失败")},
                                  {QStringLiteral("data"), QJsonObject()}});
        return;
    }
    m_gate.pass(service, qs(req.path));
    const QJsonObject reply = m_commands->handle(service, query, baseUrl(req));
    m_log->write(method, service, query.pairs(),
                 QStringLiteral("code=%1").arg(reply.value(QStringLiteral("code")).toInt()));
    sendJson(res, reply);
}

void RingServer::notFound(const httplib::Request& req, httplib::Response& res)
{
    m_log->write(qs(req.method), qs(req.path), noArguments(), QStringLiteral("status=404"));
    res.status = 404;
    res.set_content(kNotFoundPage, "text/html; charset=utf-8");
}

void RingServer::handleAudio(const httplib::Request& req, httplib::Response& res, const QStringList& captures)
{
    const qint64 id = captures.value(1).toLongLong();
    const QString ext = captures.value(2);
    const QVariantMap tone = m_catalogue->row(QStringLiteral("SELECT seconds, tune FROM tones WHERE id = ?"), {id});
    if (tone.isEmpty())
        return notFound(req, res);
    QString error;
    const QString path = m_audio->file(tone.value(QStringLiteral("tune")).toLongLong(),
                                       tone.value(QStringLiteral("seconds")).toInt(), ext, &error);
    if (path.isEmpty()) {
        m_log->write(qs(req.method), qs(req.path), noArguments(), QStringLiteral("status=500 %1").arg(error));
        res.status = 500;
        res.set_content("audio generation failed", "text/plain");
        return;
    }
    serveFile(req, res, path);
}

void RingServer::handleStoredFile(const httplib::Request& req, httplib::Response& res, const QString& name,
                                  const QString& folder)
{
    const QString root = m_options.dataDir + QLatin1Char('/') + folder;
    const QString path = plat::Paths::safeChild(root, name);
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return notFound(req, res);
    serveFile(req, res, path);
}

void RingServer::handlePicture(const httplib::Request& req, httplib::Response& res, const QString& name)
{
    const QString path = m_pictures->file(name);
    if (path.isEmpty())
        return notFound(req, res);
    serveFile(req, res, path);
}

void RingServer::handleStat(const httplib::Request& req, httplib::Response& res)
{
    m_log->write(qs(req.method), qs(req.path), noArguments(), QStringLiteral("status=200"));
    res.status = 200;
    res.set_content(std::string(32 * 1024, ' '), "application/octet-stream");
}

void RingServer::handleWebPage(const httplib::Request& req, httplib::Response& res, const QString& name)
{
    m_log->write(qs(req.method), qs(req.path), noArguments(), QStringLiteral("status=200"));
    const auto page = std::find_if(std::begin(kWebPages), std::end(kWebPages),
                                   [&name](const WebPage& p) { return name == QLatin1String(p.name); });
    const QString title = page != std::end(kWebPages) ? QString::fromUtf8(page->title) : QStringLiteral("铃声客户端");
    const QString body = page != std::end(kWebPages) ? QString::fromUtf8(page->body) : QStringLiteral("<p>页面内容正在准备中，敬请期待。</p>");
    const QString html = QStringLiteral("<html><head><meta charset=\"utf-8\"><meta name=\"viewport\" content=\"width=320\">"
                                        "<title>%1</title></head><body><h3>%1</h3>%2</body></html>")
                             .arg(title, body);
    res.status = 200;
    res.set_content(utf8(html), "text/html; charset=utf-8");
}

void RingServer::serveFile(const httplib::Request& req, httplib::Response& res, const QString& path)
{
    const ServerOptions f = faults();
    const bool faulty = f.faultApplies(qs(req.path));
    const QString method = qs(req.method);
    const QString rangeHeader = qs(req.get_header_value("Range"));
    const RequestLog::Arguments args = rangeHeader.isEmpty() ? noArguments()
                                                             : RequestLog::Arguments{{QStringLiteral("range"), rangeHeader}};
    // We answer ranges ourselves (and sometimes ignore them on purpose), so
    // the library must not apply them a second time.
    const_cast<httplib::Request&>(req).ranges.clear();

    if (faulty && f.html404)
        return notFound(req, res);

    const QFileInfo info(path);
    const qint64 size = info.size();
    qint64 first = 0;
    qint64 last = size - 1;
    bool partial = false;
    if (!rangeHeader.isEmpty() && !(faulty && f.ignoreRange)) {
        switch (parseRange(rangeHeader, size, &first, &last)) {
        case RangeAnswer::Unsatisfiable:
            m_log->write(method, qs(req.path), args, QStringLiteral("status=416"));
            res.status = 416;
            res.set_header("Content-Range", utf8(QStringLiteral("bytes */%1").arg(size)));
            res.set_content("", "text/plain");
            return;
        case RangeAnswer::Part:
            partial = true;
            break;
        case RangeAnswer::Whole:
            first = 0;
            last = size - 1;
            break;
        }
    }
    const qint64 length = size > 0 ? last - first + 1 : 0;
    res.status = partial ? 206 : 200;
    if (!(faulty && f.ignoreRange))
        res.set_header("Accept-Ranges", "bytes");
    if (partial)
        res.set_header("Content-Range", utf8(QStringLiteral("bytes %1-%2/%3").arg(first).arg(last).arg(size)));
    const qint64 shift = faulty ? f.lastModifiedShift : 0;
    res.set_header("Last-Modified", utf8(httpDate(info.lastModified().addSecs(shift))));
    const QString type = faulty && f.wrongContentType ? QStringLiteral("text/html; charset=utf-8") : contentTypeFor(path);
    m_log->write(method, qs(req.path), args,
                 partial ? QStringLiteral("status=206 bytes=%1-%2/%3").arg(first).arg(last).arg(size)
                         : QStringLiteral("status=200 bytes=%1").arg(size));

    // The library takes a body provider of no length for one that streams
    // until it says it is done; an empty file has nothing to stream.
    if (length == 0) {
        res.set_content(std::string(), utf8(type));
        return;
    }
    auto file = std::make_shared<QFile>(path);
    if (!file->open(QIODevice::ReadOnly)) {
        res.status = 500;
        res.set_content("cannot read the file", "text/plain");
        return;
    }
    const qint64 throttle = faulty ? f.throttle : 0;
    const qint64 dropAfter = faulty ? f.dropAfter : 0;
    res.set_content_provider(
        size_t(length), utf8(type),
        [file, first, throttle, dropAfter](size_t offset, size_t wanted, httplib::DataSink& sink) {
            qint64 chunk = std::min<qint64>(qint64(wanted), 64 * 1024);
            if (throttle > 0)
                chunk = std::min<qint64>(chunk, std::max<qint64>(256, throttle / 20));
            bool dropNow = false;
            if (dropAfter > 0 && qint64(offset) + chunk >= dropAfter) {
                chunk = dropAfter - qint64(offset);
                dropNow = true;
            }
            if (chunk > 0) {
                if (!file->seek(first + qint64(offset)))
                    return false;
                const QByteArray bytes = file->read(chunk);
                if (bytes.isEmpty() || !sink.write(bytes.constData(), size_t(bytes.size())))
                    return false;
                if (throttle > 0)
                    std::this_thread::sleep_for(std::chrono::microseconds(bytes.size() * 1000000 / throttle));
            }
            // Returning false closes the connection mid-body.
            return !dropNow;
        });
}

QString RingServer::storedName(const QString& original)
{
    constexpr int kMaxName = 80;
    constexpr int kMaxExtension = 10;
    QString safe = plat::Paths::safeName(original, int(original.size()));
    if (safe.isEmpty())
        safe = QStringLiteral("upload.bin");
    safe.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9._-]")), QStringLiteral("_"));
    if (safe.size() <= kMaxName)
        return safe;
    // A long name is shortened before its extension, by which it is served.
    const qsizetype dot = safe.lastIndexOf(QLatin1Char('.'));
    const QString extension = dot > 0 && safe.size() - dot <= kMaxExtension + 1 ? safe.mid(dot) : QString();
    return safe.left(kMaxName - extension.size()) + extension;
}

void RingServer::handleUpload(const httplib::Request& req, httplib::Response& res, bool greeting)
{
    m_gate.pass(QString(), qs(req.path));
    const QString base = baseUrl(req);
    const QString method = qs(req.method);
    if (!req.has_file("file")) {
        m_log->write(method, qs(req.path), noArguments(), QStringLiteral("refused: no file part"));
        sendJson(res, QJsonObject{{QStringLiteral("code"), 400}, {QStringLiteral("msg"), QStringLiteral("缺少文件")}});
        return;
    }
    const httplib::MultipartFormData file = req.get_file_value("file");
    const QString original = qs(file.filename);
    RequestLog::Arguments args{{QStringLiteral("filename"), original},
                               {QStringLiteral("size"), QString::number(file.content.size())}};
    if (file.content.empty()) {
        m_log->write(method, qs(req.path), args, QStringLiteral("refused: empty file"));
        sendJson(res, QJsonObject{{QStringLiteral("code"), 400}, {QStringLiteral("msg"), QStringLiteral("文件为空")}});
        return;
    }
    // Every upload counts against its uid's quota and the total: a signed
    // one against the user its policy was made for, an unsigned (greeting)
    // one against the uid it names.
    QString uid;
    if (!greeting) {
        args << QPair<QString, QString>{QStringLiteral("policy"), QString()}
             << QPair<QString, QString>{QStringLiteral("signature"), QString()};
        if (!m_commands->checkUpload(qs(req.get_file_value("policy").content), qs(req.get_file_value("signature").content),
                                     &uid)) {
            m_log->write(method, qs(req.path), args, QStringLiteral("refused: bad upload signature"));
            sendJson(res, QJsonObject{{QStringLiteral("code"), 403}, {QStringLiteral("msg"), QStringLiteral("上传签名无效")}});
            return;
        }
    }
    if (greeting) {
        static const QRegularExpression kUid(QStringLiteral("^\\d{1,12}$"));
        uid = qs(req.get_param_value("uid"));
        if (!kUid.match(uid).hasMatch())
            uid = QStringLiteral("0");
        // The query as decoded here: a value the client left unescaped shows cut or changed.
        for (const char* key : {"type", "uid", "data"})
            args << QPair<QString, QString>{QString::fromLatin1(key), qs(req.get_param_value(key))};
    }
    const qint64 bytes = qint64(file.content.size());
    QString why;
    if (!takeUploadQuota(uid, bytes, &why)) {
        m_log->write(method, qs(req.path), args, QStringLiteral("refused: %1").arg(why));
        sendJson(res, QJsonObject{{QStringLiteral("code"), 413}, {QStringLiteral("msg"), QStringLiteral("上传空间已满")}});
        return;
    }
    const QString stored = QStringLiteral("%1_%2_%3")
                               .arg(QDateTime::currentMSecsSinceEpoch())
                               .arg(QRandomGenerator::system()->bounded(100000), 5, 10, QLatin1Char('0'))
                               .arg(storedName(original));
    const QString path = m_options.dataDir + QStringLiteral("/uploads/") + stored;
    // The file and its row are kept together or not at all. A greeting's uid
    // is only named, so nobody is its maker.
    const bool written = plat::AtomicFile::write(path, QByteArray::fromStdString(file.content));
    const qint64 id = written ? m_commands->recordUpload(stored, original, bytes, greeting ? 0 : uid.toLongLong()) : -1;
    if (id <= 0) {
        if (written)
            QFile::remove(path);
        returnUploadQuota(uid, bytes);
        m_log->write(method, qs(req.path), args, QStringLiteral("status=500"));
        sendJson(res, QJsonObject{{QStringLiteral("code"), 500}, {QStringLiteral("msg"), QStringLiteral("保存失败")}});
        return;
    }
    const QString url = base + QStringLiteral("/uploads/") + stored;
    m_log->write(method, qs(req.path), args, QStringLiteral("stored=%1").arg(stored));
    if (greeting) {
        sendJson(res, QJsonObject{{QStringLiteral("code"), 1},
                                  {QStringLiteral("msg"), QStringLiteral("成功")},
                                  {QStringLiteral("data"), QJsonObject{{QStringLiteral("greetingid"), QString::number(id)},
                                                                       {QStringLiteral("url"), url}}}});
    } else {
        sendJson(res, QJsonObject{{QStringLiteral("code"), 200}, {QStringLiteral("msg"), QStringLiteral("成功")},
                                  {QStringLiteral("url"), url}});
    }
}

void RingServer::handleSms(const httplib::Request& req, httplib::Response& res)
{
    // A message is short: a few recipients and a text of a few hundred characters.
    constexpr int kMaxRecipients = 20;
    constexpr int kMaxText = 1000;
    const QJsonObject sms = QJsonDocument::fromJson(QByteArray::fromStdString(req.body)).object();
    const QString from = sms.value(QStringLiteral("from")).toString().left(30);
    const QString body = sms.value(QStringLiteral("body")).toString().left(kMaxText);
    QStringList to;
    for (const QJsonValue& number : sms.value(QStringLiteral("to")).toArray()) {
        if (to.size() == kMaxRecipients)
            break;
        to << number.toString().left(30);
    }
    const bool acted = m_commands->receiveSms(from, to, body);
    m_log->write(qs(req.method), qs(req.path),
                 {{QStringLiteral("from"), from}, {QStringLiteral("to"), to.join(u',')}, {QStringLiteral("body"), body}},
                 acted ? QStringLiteral("carrier: opening requested") : QStringLiteral("delivered"));
    sendJson(res, QJsonObject{{QStringLiteral("code"), 1}, {QStringLiteral("msg"), QString()}});
}

void RingServer::handleTestOptions(const httplib::Request& req, httplib::Response& res)
{
    RequestLog::Arguments args;
    bool ok = true;
    {
        std::lock_guard lock(m_optionsMutex);
        for (const auto& [key, value] : req.params) {
            args << QPair<QString, QString>{qs(key), qs(value)};
            if (key == "advance-clock") {
                bool number = false;
                const qint64 seconds = qs(value).toLongLong(&number);
                ok = number && m_clock.advance(seconds) && ok;
            } else if (key == "freeze-clock") {
                m_clock.freeze();
            } else if (key == "hold") {
                m_gate.hold(qs(value));
            } else if (key == "release") {
                m_gate.release(qs(value));
            } else {
                ok = m_options.setFault(qs(key), qs(value)) && ok;
            }
        }
    }
    m_log->write(qs(req.method), qs(req.path), args, ok ? QStringLiteral("status=200") : QStringLiteral("status=400"));
    res.status = ok ? 200 : 400;
    res.set_content(ok ? "ok" : "unknown option", "text/plain");
}

void RingServer::handleTestHeld(const httplib::Request& req, httplib::Response& res)
{
    res.status = 200;
    res.set_content(std::to_string(m_gate.waiting(qs(req.get_param_value("name")))), "text/plain");
}
