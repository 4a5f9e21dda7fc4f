#pragma once

#include "ServerOptions.h"

#include <QJsonObject>
#include <QString>
#include <QVariantMap>

#include <memory>
#include <mutex>

namespace httplib {
class Server;
struct Request;
struct Response;
} // namespace httplib

class AudioStore;
class Catalogue;
class CommandHandler;
class PictureStore;
class RequestLog;

// The stand-in for the maker's server: the signed command path, the tones'
// audio with range requests, pictures, uploads, on 127.0.0.1.
class RingServer
{
public:
    static constexpr const char* kCommandPath = "/chimlorclientv2/phone.htm";
    static constexpr int kBadSignature = -1;

    RingServer(const ServerOptions& options, const QVariantMap& settings);
    ~RingServer();

    // Opens the data folder and binds the port; the bound port, or -1 with *error.
    int bind(QString* error);
    // Serves until the process ends.
    bool run();

private:
    void handleCommand(const httplib::Request& req, httplib::Response& res);
    void handleAudio(const httplib::Request& req, httplib::Response& res);
    void handleStoredFile(const httplib::Request& req, httplib::Response& res, const QString& folder);
    void handlePicture(const httplib::Request& req, httplib::Response& res);
    void handleStat(const httplib::Request& req, httplib::Response& res);
    void handleWebPage(const httplib::Request& req, httplib::Response& res);
    void handleUpload(const httplib::Request& req, httplib::Response& res, bool greeting);
    void handleTestOptions(const httplib::Request& req, httplib::Response& res);

    void serveFile(const httplib::Request& req, httplib::Response& res, const QString& path);
    void notFound(const httplib::Request& req, httplib::Response& res);
    void sendJson(httplib::Response& res, QJsonObject reply) const;
    QString baseUrl(const httplib::Request& req) const;
    ServerOptions faults() const;

    ServerOptions m_options;
    mutable std::mutex m_optionsMutex;
    QString m_appId;
    QString m_signKey;
    int m_port = -1;
    std::unique_ptr<httplib::Server> m_http;
    std::unique_ptr<Catalogue> m_catalogue;
    std::unique_ptr<CommandHandler> m_commands;
    std::unique_ptr<AudioStore> m_audio;
    std::unique_ptr<PictureStore> m_pictures;
    std::unique_ptr<RequestLog> m_log;
};
