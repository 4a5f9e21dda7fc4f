// Server replies read into records: any JSON, every reader.
#include "core/TemplateInfo.h"
#include "core/TrackFileUrl.h"
#include "core/TrackInfo.h"
#include "core/UserInfo.h"
#include "core/UserSPInfo.h"

#include <QJsonDocument>

#include <cstddef>
#include <cstdint>

// Runs one fuzz input through a JSON parse and then through the record readers. Results are
// dropped, so an input counts as handled when nothing crashes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // fromRawData copies nothing, so bytes must not outlive data.
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    // Unparsable input becomes an invalid variant, and the lookups then yield empty lists and
    // maps.
    const QVariant reply = QJsonDocument::fromJson(bytes).toVariant();
    const QVariant list = reply.toMap().value(QStringLiteral("data")).toMap().value(QStringLiteral("list"));
    const QVariantMap first = list.toList().value(0).toMap();

    // Readers get both the inner list and the whole reply, so they also meet values that are no
    // list.
    for (const QVariant& records : {list, reply}) {
        TrackInfo::getListRingJson(records, TrackInfo::Source::Server);
        TrackInfo::getListWorkJson(records);
        TemplateInfo::getListJson(records);
        TrackFileUrl::getListByJson(records, 0);
        UserInfo::getListJson(records.toList());
    }
    TrackInfo track;
    track.initRingJson(first).toRingJson();
    UserSPInfo().initByJson(first);
    return 0;
}
