#pragma once

#include "server/RequestGate.h"
#include "server/ServerClock.h"
#include "server/ServerOptions.h"

#include <QJsonObject>
#include <QString>
#include <QVariantMap>

#include <QHash>
#include <QRegularExpression>
#include <QStringList>

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace httplib {
class Server;
struct Request;
struct Response;
} // namespace httplib

class AudioStore;
class Catalogue;
class CommandHandler;
class GenerationQueue;
class PictureStore;
class RequestLog;
class WebDesk;

// The stand-in for the maker's server: the signed command path, the tones'
// audio with range requests, pictures, uploads, on 127.0.0.1.
class RingServer
{
public:
    static constexpr const char* kCommandPath = "/chimlorclientv2/phone.htm";
    static constexpr const char* kSmsPath = "/sms";
    static constexpr int kBadSignature = -1;
    // Sized so that 200 concurrent clients plus a hundred slow senders are
    // all served; generation has threads of its own.
    static constexpr int kRequestThreads = 384;
    static constexpr int kListenBacklog = 1024;

    RingServer(const ServerOptions& options, const QVariantMap& settings);
    ~RingServer();

    // Opens the data folder and binds the port; the bound port, or -1 with *error.
    int bind(QString* error);
    // Serves until stop(); false when serving failed. serving() is called
    // on this thread once requests are taken.
    bool run(const std::function<void()>& serving);
    // Refuses new connections and makes run() return once the replies in
    // flight are answered, streamed files to their last byte. Any thread.
    void stop();
    // Closes the catalogue for an end that does not wait for the replies in
    // flight: their later statements fail. Any thread.
    void closeCatalogue();

private:
    // A GET handler gets the route's captures (0: the whole path).
    using Handler = std::function<void(const httplib::Request&, httplib::Response&, const QStringList& captures)>;
    using PostHandler = std::function<void(const httplib::Request&, httplib::Response&)>;

    void get(const std::string& pattern, Handler handler);
    // Its body is read within the payload limit whatever its framing.
    void post(const std::string& pattern, PostHandler handler);
    bool redispatchIgnoringRange(const httplib::Request& req, httplib::Response& res);
    bool pictureInUse(const QString& kind, qint64 number) const;
    bool takeUploadQuota(const QString& uid, qint64 bytes, QString* why);
    void returnUploadQuota(const QString& uid, qint64 bytes);

    void handleCommand(const httplib::Request& req, httplib::Response& res);
    void handleAudio(const httplib::Request& req, httplib::Response& res, const QStringList& captures);
    void handleStoredFile(const httplib::Request& req, httplib::Response& res, const QString& name, const QString& folder);
    void handlePicture(const httplib::Request& req, httplib::Response& res, const QString& name);
    void handleStat(const httplib::Request& req, httplib::Response& res);
    void handleWebPage(const httplib::Request& req, httplib::Response& res, const QString& name);
    void handleUpload(const httplib::Request& req, httplib::Response& res, bool greeting);
    // The client's file name made safe for the uploads folder and short, its extension kept.
    static QString storedName(const QString& original);
    void handleTestOptions(const httplib::Request& req, httplib::Response& res);
    // How many requests wait under the hold "name".
    void handleTestHeld(const httplib::Request& req, httplib::Response& res);
    // The phone network's SMS: a JSON {"from", "to": [numbers], "body"} a phone sent.
    void handleSms(const httplib::Request& req, httplib::Response& res);

    void serveFile(const httplib::Request& req, httplib::Response& res, const QString& path);
    void notFound(const httplib::Request& req, httplib::Response& res);
    void sendJson(httplib::Response& res, QJsonObject reply) const;
    QString baseUrl(const httplib::Request& req) const;
    ServerOptions faults() const;

    ServerOptions m_options;
    mutable std::mutex m_optionsMutex;
    ServerClock m_clock;
    RequestGate m_gate;
    QString m_appId;
    QString m_signKey;
    int m_port = -1;
    int m_listenSocket = -1;
    std::mutex m_runMutex;
    bool m_stopping = false;
    bool m_served = false;
    std::unique_ptr<httplib::Server> m_http;
    std::vector<std::pair<QRegularExpression, Handler>> m_getRoutes;
    std::mutex m_uploadMutex;
    QHash<QString, qint64> m_uploadedByUid; // uploads since start
    qint64 m_uploadedBytes = 0;             // everything in the uploads folder
    std::unique_ptr<GenerationQueue> m_generation;
    std::unique_ptr<Catalogue> m_catalogue;
    std::unique_ptr<CommandHandler> m_commands;
    std::unique_ptr<AudioStore> m_audio;
    std::unique_ptr<PictureStore> m_pictures;
    std::unique_ptr<RequestLog> m_log;
    std::unique_ptr<WebDesk> m_web;
};
