// Response headers of the streaming connection, Content-Range above all: the
// input is header lines "Name: value".
#include "playback/ZetURLConn.h"

#include <QList>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    QList<QPair<QByteArray, QByteArray>> headers;
    for (const QByteArray& line : bytes.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        // A line with no colon is taken whole as a Content-Range value, so an input such as "bytes
        // 0-99/1000" reaches the range code without naming the header.
        if (colon < 0)
            headers.append({QByteArrayLiteral("Content-Range"), line});
        else
            headers.append({line.left(colon), line.mid(colon + 1).trimmed()});
    }
    // Made on the first input and kept for the process, so one object takes the headers of each
    // later input.
    static ZetURLConn* conn = new ZetURLConn;
    conn->proccessHTTPResponseHeaders(headers);
    conn->isSupportRangeHeader();
    conn->checkContentRangeWithExpectedOffset_Length_FullLength(0, 100, 1000);
    // Feeds the connection's own fields back as the expected offset and full length, beside the
    // fixed ones above.
    conn->checkContentRangeWithExpectedOffset_Length_FullLength(conn->ContentRangeFirstBytePos, 1, conn->ContentRangeInstanceLength);
    return 0;
}
