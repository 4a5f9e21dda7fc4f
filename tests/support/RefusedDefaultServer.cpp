/*
 * Reserves a loopback port once per process and names it in the environment variable the settings
 * read for the default server. Calling it again sets the same address.
 */
#include "tests/support/RefusedDefaultServer.h"

#include "platform/Settings.h"

#include <QByteArray>
#include <QtGlobal>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace test {

void RefusedDefaultServer::install()
{
    // Kept bound for the life of the process: no other program can listen there.
    static const int port = [] {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // The zeroed address leaves the port at 0, so bind picks a free one and getsockname tells
        // which.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        // Without a port the program aborts here, before a test could run against another server.
        if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0
            || ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            qFatal("no loopback port for the refused default server");
        return int(ntohs(address.sin_port));
    }();
    qputenv(plat::Settings::defaultServerVariable, "127.0.0.1:" + QByteArray::number(port));
}

} // namespace test
