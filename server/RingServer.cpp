#include "RingServer.h"

#include "AudioStore.h"
#include "Catalogue.h"
#include "CommandHandler.h"
#include "CommandQuery.h"
#include "PictureStore.h"
#include "RequestLog.h"

#include "AtomicFile.h"
#include "Crypto.h"
#include "Paths.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QLocale>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

constexpr size_t kMaxPayload = 32u << 20; // uploads and form bodies above 32 MB are refused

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

// "bytes=a-b", "bytes=a-" or "bytes=-n" against a file of size bytes; false when
// the header is not a single satisfiable range.
bool parseRange(const QString& header, qint64 size, qint64* first, qint64* last)
{
    static const QRegularExpression kRange(QStringLiteral("^bytes=(\\d*)-(\\d*)$"));
    const QRegularExpressionMatch m = kRange.match(header.trimmed());
    if (!m.hasMatch() || size <= 0 || (m.captured(1).isEmpty() && m.captured(2).isEmpty()))
        return false;
    if (m.captured(1).isEmpty()) {
        const qint64 suffix = m.captured(2).toLongLong();
        if (suffix <= 0)
            return false;
        *first = std::max<qint64>(0, size - suffix);
        *last = size - 1;
        return true;
    }
    *first = m.captured(1).toLongLong();
    *last = m.captured(2).isEmpty() ? size - 1 : std::min(m.captured(2).toLongLong(), size - 1);
    return *first < size && *first <= *last;
}

RequestLog::Arguments noArguments()
{
    return {};
}

const char* kNotFoundPage = "<html><head><meta charset=\"utf-8\"><title>404 Not Found</title></head>"
                            "<body><h1>404 Not Found</h1></body></html>";

} // namespace

RingServer::RingServer(const ServerOptions& options, const QVariantMap& settings)
    : m_options(options)
    , m_appId(settings.value(QStringLiteral("appid")).toString())
    , m_signKey(settings.value(QStringLiteral("signkey")).toString())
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
    m_catalogue = std::make_unique<Catalogue>(data + QStringLiteral("/catalogue.sqlite"));
    if (!m_catalogue->isOpen()) {
        *error = QStringLiteral("cannot open the catalogue: %1").arg(m_catalogue->lastError());
        return -1;
    }
    m_commands = std::make_unique<CommandHandler>(*m_catalogue, m_options, data, m_signKey);
    m_audio = std::make_unique<AudioStore>(data + QStringLiteral("/audio"));
    m_pictures = std::make_unique<PictureStore>(data + QStringLiteral("/img"));
    m_log = std::make_unique<RequestLog>(data + QStringLiteral("/requests.log"));
    QDir().mkpath(data + QStringLiteral("/uploads"));

    m_http = std::make_unique<httplib::Server>();
    m_http->new_task_queue = [] { return new httplib::ThreadPool(32); };
    m_http->set_payload_max_length(kMaxPayload);
    const std::string command = kCommandPath;
    m_http->Get(command, [this](const auto& req, auto& res) { handleCommand(req, res); });
    m_http->Post(command, [this](const auto& req, auto& res) { handleCommand(req, res); });
    m_http->Get(R"(/audio/(\d{1,12})\.(mp3|m4a))", [this](const auto& req, auto& res) { handleAudio(req, res); });
    m_http->Get(R"(/uploads/([A-Za-z0-9._-]{1,160}))",
                [this](const auto& req, auto& res) { handleStoredFile(req, res, QStringLiteral("uploads")); });
    m_http->Get(R"(/heads/([A-Za-z0-9._-]{1,60}))",
                [this](const auto& req, auto& res) { handleStoredFile(req, res, QStringLiteral("heads")); });
    m_http->Get(R"(/img/([a-z]+-\d{1,9}\.png))", [this](const auto& req, auto& res) { handlePicture(req, res); });
    m_http->Get(R"(/stat/(\d{1,12}))", [this](const auto& req, auto& res) { handleStat(req, res); });
    m_http->Get(R"(/web/([A-Za-z0-9_-]{1,40})\.html)", [this](const auto& req, auto& res) { handleWebPage(req, res); });
    m_http->Post("/upload", [this](const auto& req, auto& res) { handleUpload(req, res, false); });
    m_http->Post("/weixinclient/fileupload.htm", [this](const auto& req, auto& res) { handleUpload(req, res, true); });
    if (m_options.testControl)
        m_http->Get("/_test/options", [this](const auto& req, auto& res) { handleTestOptions(req, res); });

    if (m_options.port == 0)
        m_port = m_http->bind_to_any_port("127.0.0.1");
    else if (m_http->bind_to_port("127.0.0.1", m_options.port))
        m_port = m_options.port;
    if (m_port <= 0) {
        *error = QStringLiteral("cannot listen on 127.0.0.1:%1").arg(m_options.port);
        return -1;
    }
    return m_port;
}

bool RingServer::run()
{
    return m_http && m_http->listen_after_bind();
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

void RingServer::handleAudio(const httplib::Request& req, httplib::Response& res)
{
    const qint64 id = qs(req.matches[1]).toLongLong();
    const QString ext = qs(req.matches[2]);
    const QVariantMap tone = m_catalogue->row(QStringLiteral("SELECT seconds FROM tones WHERE id = ?"), {id});
    if (tone.isEmpty())
        return notFound(req, res);
    QString error;
    const QString path = m_audio->file(id, tone.value(QStringLiteral("seconds")).toInt(), ext, &error);
    if (path.isEmpty()) {
        m_log->write(qs(req.method), qs(req.path), noArguments(), QStringLiteral("status=500 %1").arg(error));
        res.status = 500;
        res.set_content("audio generation failed", "text/plain");
        return;
    }
    serveFile(req, res, path);
}

void RingServer::handleStoredFile(const httplib::Request& req, httplib::Response& res, const QString& folder)
{
    const QString root = m_options.dataDir + QLatin1Char('/') + folder;
    const QString path = plat::Paths::safeChild(root, qs(req.matches[1]));
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return notFound(req, res);
    serveFile(req, res, path);
}

void RingServer::handlePicture(const httplib::Request& req, httplib::Response& res)
{
    const QString path = m_pictures->file(qs(req.matches[1]));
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

void RingServer::handleWebPage(const httplib::Request& req, httplib::Response& res)
{
    m_log->write(qs(req.method), qs(req.path), noArguments(), QStringLiteral("status=200"));
    const QString name = qs(req.matches[1]).toHtmlEscaped();
    const QString page = QStringLiteral("<html><head><meta charset=\"utf-8\"><title>%1</title></head>"
                                        "<body><h3>铃声客户端</h3><p>%1</p></body></html>").arg(name);
    res.status = 200;
    res.set_content(utf8(page), "text/html; charset=utf-8");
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
        if (!parseRange(rangeHeader, size, &first, &last)) {
            m_log->write(method, qs(req.path), args, QStringLiteral("status=416"));
            res.status = 416;
            res.set_header("Content-Range", utf8(QStringLiteral("bytes */%1").arg(size)));
            res.set_content("", "text/plain");
            return;
        }
        partial = true;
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

void RingServer::handleUpload(const httplib::Request& req, httplib::Response& res, bool greeting)
{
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
    if (!greeting) {
        args << QPair<QString, QString>{QStringLiteral("policy"), QString()}
             << QPair<QString, QString>{QStringLiteral("signature"), QString()};
        if (!m_commands->checkUpload(qs(req.get_file_value("policy").content), qs(req.get_file_value("signature").content))) {
            m_log->write(method, qs(req.path), args, QStringLiteral("refused: bad upload signature"));
            sendJson(res, QJsonObject{{QStringLiteral("code"), 403}, {QStringLiteral("msg"), QStringLiteral("上传签名无效")}});
            return;
        }
    }
    QString safe = plat::Paths::safeName(original, 80);
    if (safe.isEmpty())
        safe = QStringLiteral("upload.bin");
    safe.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9._-]")), QStringLiteral("_"));
    const QString stored = QStringLiteral("%1_%2_%3")
                               .arg(QDateTime::currentMSecsSinceEpoch())
                               .arg(QRandomGenerator::system()->bounded(100000), 5, 10, QLatin1Char('0'))
                               .arg(safe);
    const QString path = m_options.dataDir + QStringLiteral("/uploads/") + stored;
    if (!plat::AtomicFile::write(path, QByteArray::fromStdString(file.content))) {
        m_log->write(method, qs(req.path), args, QStringLiteral("status=500"));
        sendJson(res, QJsonObject{{QStringLiteral("code"), 500}, {QStringLiteral("msg"), QStringLiteral("保存失败")}});
        return;
    }
    const qint64 id = m_commands->recordUpload(stored, original, qint64(file.content.size()));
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

void RingServer::handleTestOptions(const httplib::Request& req, httplib::Response& res)
{
    RequestLog::Arguments args;
    bool ok = true;
    {
        std::lock_guard lock(m_optionsMutex);
        for (const auto& [key, value] : req.params) {
            args << QPair<QString, QString>{qs(key), qs(value)};
            ok = m_options.setFault(qs(key), qs(value)) && ok;
        }
    }
    m_log->write(qs(req.method), qs(req.path), args, ok ? QStringLiteral("status=200") : QStringLiteral("status=400"));
    res.status = ok ? 200 : 400;
    res.set_content(ok ? "ok" : "unknown option", "text/plain");
}
