/*
 * Builds the demo content of a device root: contacts, calls, preferences, tones and songs. prepare
 * makes the databases and preferences and then the tones, testing for each file first, while
 * prepareTone makes one tone by its list position. Tones and songs both start as ToneSynth samples
 * chosen by a tune number; tones then go to writeCaf or the AAC encoder, songs to the MP3 encoder
 * behind an ID3 tag built here. The call history refers to contacts by record id, so it depends on
 * the order of demoPeople.
 */
#include "platform/DemoDevice.h"

#include "platform/AddressBook.h"
#include "platform/AtomicFile.h"
#include "platform/audio/AacEncoder.h"
#include "platform/audio/Mp3Encoder.h"
#include "platform/audio/ToneSynth.h"
#include "platform/CallHistory.h"
#include "platform/ImageBytes.h"
#include "platform/Paths.h"
#include "platform/PropertyList.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>

extern "C" {
#include <libavformat/avformat.h>
}

namespace plat {

namespace {

constexpr int kSampleRate = 22050;
constexpr double kToneSeconds = 3.0;

// One row of the contact table. A null name or organization is an absent field, which text() turns
// into a null QString; an empty phones list is a contact without numbers.
struct DemoPerson
{
    const char* last;
    const char* first;
    const char* organization;
    QList<QPair<const char*, QString>> phones; // number, label
};

// Order counts: prepare's calls use record ids 1, 2, 6 and 11 for the first, second, sixth and
// eleventh rows and repeat their numbers without spaces or dashes. Add rows at the end, or change
// the calls too.
QList<DemoPerson> demoPeople()
{
    const QString mobile = AddressBook::kMobileLabel;
    const QString home = AddressBook::kHomeLabel;
    const QString work = AddressBook::kWorkLabel;
    const QString iphone = AddressBook::kIPhoneLabel;
    return {
        {"张", "三", nullptr, {{"138 0013 8000", mobile}}},
        {"李", "四", nullptr, {{"139-1234-5678", mobile}, {"010 6552 1234", home}}},
        {"王", "五", nullptr, {{"+86 135 0000 1111", mobile}}},
        {"赵", "四", nullptr, {{"0086 186 1111 2222", iphone}}},
        {"钱", "多多", nullptr, {{"137 2222 3333", mobile}}},
        {"孙", "小美", nullptr, {{"158 3333 4444", mobile}, {"159 3333 4444", work}}},
        {"周", "杰", nullptr, {{"150 4444 5555", mobile}}},
        {"吴", "敏", nullptr, {{"151 5555 6666", iphone}}},
        {"郑", "和", nullptr, {{"152 6666 7777", mobile}}},
        {"冯", "琳", nullptr, {{"153 7777 8888", mobile}}},
        {"陈", "晨", nullptr, {{"(0755) 8888 9999", work}, {"180 8888 9999", mobile}}},
        {"褚", "飞", nullptr, {{"181 9999 0000", mobile}}},
        {"卫", "青", nullptr, {{"182 0000 1234", mobile}}},
        {"蒋", "文", nullptr, {{"183 1234 0000", mobile}}},
        {"沈", "括", nullptr, {{"184 2345 1111", mobile}}},
        {"韩", "梅梅", nullptr, {{"185 3456 2222", mobile}}},
        {"杨", "洋", nullptr, {{"186 4567 3333", iphone}}},
        {"朱", "红", nullptr, {{"187 5678 4444", mobile}}},
        {"秦", "岚", nullptr, {{"188 6789 5555", mobile}}},
        {"许", "仙", nullptr, {{"189 7890 6666", mobile}}},
        {"何", "平", nullptr, {{"130 8901 7777", mobile}}},
        {"吕", "布", nullptr, {{"131 9012 8888", mobile}}},
        {"施", "然", nullptr, {{"132 0123 9999", mobile}}},
        {"曾", "小贤", nullptr, {{"133 1357 2468", mobile}}},
        {"单", "田芳", nullptr, {{"134 2468 1357", mobile}}},
        {"查", "良镛", nullptr, {{"+86 136 1122 3344", mobile}}},
        {"解", "晓东", nullptr, {{"147 2233 4455", mobile}}},
        {"乐", "嘉", nullptr, {{"155 3344 5566", mobile}}},
        {"仇", "英", nullptr, {{"156 4455 6677", mobile}}},
        {"朴", "树", nullptr, {{"157 5566 7788", mobile}}},
        {"欧阳", "娜娜", nullptr, {{"176 6677 8899", mobile}}},
        {"司马", "光", nullptr, {{"177 7788 9900", mobile}, {"177 7788 9901", mobile}}},
        {nullptr, "小明", nullptr, {{"178 8899 0011", mobile}}},
        {"妈妈", nullptr, nullptr, {{"139 0000 0001", home}, {"+86 139 0000 0002", mobile}}},
        {"Smith", "Alice", nullptr, {{"+1 (415) 555-0100", mobile}}},
        {nullptr, nullptr, "中国移动客服", {{"10086", work}}},
        {nullptr, nullptr, "顺丰速运", {{"95338", work}}},
        {nullptr, nullptr, nullptr, {{"138 6666 0000", mobile}}},
        {nullptr, nullptr, nullptr, {{"021-5555 1212", home}}},
        {"黄", "蓉", nullptr, {}},
    };
}

QString text(const char* utf8)
{
    return utf8 ? QString::fromUtf8(utf8) : QString();
}

QByteArray demoPhoto(int index)
{
    QImage image(120, 120, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // The hue moves 47 degrees per index and wraps: 1 gives 47, 6 gives 282 and 11 gives 517 - 360
    // = 157.
    painter.setBrush(QColor::fromHsv((index * 47) % 360, 120, 220));
    painter.drawEllipse(QRectF(4, 4, 112, 112));
    painter.setBrush(QColor(255, 255, 255, 200));
    painter.drawEllipse(QRectF(40, 24, 40, 40));
    painter.drawEllipse(QRectF(24, 70, 72, 50));
    // The painter has to finish before the image is read for encoding.
    painter.end();
    return ImageBytes::encode(image, "PNG");
}

// 16-bit PCM in a Core Audio file, through FFmpeg's muxer.
bool writeCaf(const PcmBuffer& pcm, const QString& path)
{
    // The file is built in memory and reaches path only after header, packets and trailer have
    // succeeded. ok carries a failure past the later steps to the shared cleanup at the end.
    AVFormatContext* format = nullptr;
    if (avformat_alloc_output_context2(&format, nullptr, "caf", nullptr) < 0 || !format)
        return false;
    AVStream* stream = avformat_new_stream(format, nullptr);
    uint8_t* bytes = nullptr;
    int size = 0;
    bool ok = stream && avio_open_dyn_buf(&format->pb) >= 0;
    if (ok) {
        stream->codecpar->codec_type = AVMEDIA_TYPE_AUDIO;
        stream->codecpar->codec_id = AV_CODEC_ID_PCM_S16LE;
        stream->codecpar->sample_rate = pcm.sampleRate;
        av_channel_layout_default(&stream->codecpar->ch_layout, pcm.channels);
        stream->codecpar->bits_per_coded_sample = 16;
        stream->codecpar->block_align = 2 * pcm.channels;
        // One tick is one frame, so start and count serve as timestamp and duration below.
        stream->time_base = AVRational{1, pcm.sampleRate};
        ok = avformat_write_header(format, nullptr) >= 0;
    }
    const qint64 framesPerPacket = 4096;
    // 10000 frames go out as packets of 4096, 4096 and 1808; a failed packet ends the loop.
    for (qint64 start = 0; ok && start < pcm.frames(); start += framesPerPacket) {
        const qint64 count = std::min(framesPerPacket, pcm.frames() - start);
        AVPacket* packet = av_packet_alloc();
        ok = packet && av_new_packet(packet, int(count * 2 * pcm.channels)) >= 0;
        if (ok) {
            // The samples are interleaved, so frame start begins at start * channels, while
            // packet->size counts bytes.
            memcpy(packet->data, pcm.samples.data() + start * pcm.channels, size_t(packet->size));
            packet->pts = packet->dts = start;
            packet->duration = count;
            packet->stream_index = stream->index;
            ok = av_write_frame(format, packet) >= 0;
        }
        av_packet_free(&packet);
    }
    if (ok)
        ok = av_write_trailer(format) >= 0;
    // Runs after a failure too, since closing the dynamic buffer is what frees pb. Its bytes then
    // belong to this function, which releases them with av_free.
    if (format->pb) {
        size = avio_close_dyn_buf(format->pb, &bytes);
        format->pb = nullptr;
    }
    if (ok)
        ok = AtomicFile::write(path, QByteArray(reinterpret_cast<const char*>(bytes), size));
    av_free(bytes);
    avformat_free_context(format);
    return ok;
}

} // namespace

bool DemoDevice::writeTone(const QString& path, quint32 tune, double seconds)
{
    ToneSynth synth(kSampleRate);
    // The remainders by 4 and 3 give twelve different pairs before they repeat: tune 5 gives 2.0
    // and 1.4, tune 12 gives 1.0 and 0.4. writeSong uses the same formula.
    synth.setModulation(1.0 + double(tune % 4), 0.4 + double(tune % 3) * 0.5);
    const PcmBuffer pcm = synth.render(ToneSynth::melody(tune, seconds));
    // Case counts in the suffix, and a path with another ending becomes an AAC ringtone.
    if (path.endsWith(QStringLiteral(".caf")))
        return writeCaf(pcm, path);
    QString error;
    if (AacEncoder::encode(pcm, path, AacEncoder::Container::M4r, 64000, &error))
        return true;
    qWarning() << "built-in tone not made:" << error;
    return false;
}

namespace {

// Most significant byte first, as ID3v2.3 stores frame sizes: 300 gives 00 00 01 2C. The size of
// the whole tag takes another form, made in writeSong.
QByteArray bigEndian32(quint32 value)
{
    QByteArray bytes(4, 0);
    for (int i = 0; i < 4; ++i)
        bytes[3 - i] = char((value >> (8 * i)) & 0xff);
    return bytes;
}

// id must have four characters. The size covers the data alone, without the ten header bytes of
// id, size and two zero flag bytes.
QByteArray id3Frame(const char* id, const QByteArray& data)
{
    return QByteArray(id, 4) + bigEndian32(quint32(data.size())) + QByteArray(2, 0) + data;
}

// UTF-16 with its byte-order mark, as ID3v2.3 text frames take Chinese.
QByteArray id3Text(const char* id, const QString& text)
{
    // The leading 1 announces UTF-16 with a mark, and FF FE says little-endian, the order utf16()
    // has on a little-endian processor. The size is doubled below because text counts 16-bit
    // units.
    QByteArray data(1, 1);
    data += "\xff\xfe";
    data += QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    return id3Frame(id, data);
}

QByteArray songArtwork(quint32 tune)
{
    QImage image(120, 120, QImage::Format_RGB32);
    // The remainder is taken while still unsigned, so the hue stays within 0 to 359: tunes 11, 12
    // and 13 give 17, 84 and 151.
    const QColor base = QColor::fromHsv(int(tune * 67 % 360), 150, 200);
    image.fill(base);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(base.darker(160));
    painter.drawEllipse(QRectF(20, 20, 80, 80));
    painter.setBrush(base.lighter(150));
    painter.drawEllipse(QRectF(48, 48, 24, 24));
    painter.end();
    return ImageBytes::encode(image, "PNG");
}

} // namespace

bool DemoDevice::writeSong(const QString& path, const QString& title, const QString& artist, quint32 tune,
                           double seconds)
{
    ToneSynth synth(kSampleRate);
    synth.setModulation(1.0 + double(tune % 4), 0.4 + double(tune % 3) * 0.5);
    const PcmBuffer pcm = synth.render(ToneSynth::melody(tune, seconds));
    QString error;
    const QByteArray mp3 = Mp3Encoder::encodeToBytes(pcm, 48, &error);
    // An empty array stands for a failed encoding; path has not been touched yet.
    if (mp3.isEmpty()) {
        qWarning() << "demo song not made:" << error;
        return false;
    }
    // Ten bytes take in the literal's closing zero, which ends the MIME type. The zero put in
    // front is the text encoding, so the order is encoding, type, picture kind, description,
    // image.
    QByteArray picture("image/png", 10);
    picture.prepend(char(0));
    picture += char(3); // front cover
    picture += char(0); // no description
    picture += songArtwork(tune);
    const QByteArray frames = id3Text("TIT2", title) + id3Text("TPE1", artist) + id3Frame("APIC", picture);
    QByteArray tag("ID3\x03\x00\x00", 6);
    const quint32 size = quint32(frames.size());
    // The tag size puts 7 bits in each byte and leaves the top bit clear, so it cannot look like
    // an MPEG sync: 300 becomes 00 00 02 2C. It counts the frames but not the ten-byte tag header.
    for (int shift : {21, 14, 7, 0})
        tag += char((size >> shift) & 0x7f);
    return AtomicFile::write(path, tag + frames + mp3);
}

bool DemoDevice::prepareMusic(const QString& folder)
{
    const struct { const char* file; const char* title; const char* artist; quint32 tune; double seconds; } songs[] = {
        {"01.mp3", "晨光", "林小雨", 11, 95},
        {"02.mp3", "海边的风", "周远", 12, 62},
        {"03.mp3", "短歌", "陈默", 13, 25},
    };
    QDir().mkpath(folder);
    bool ok = true;
    // writeSong stands before && ok, so one failure does not stop the remaining songs. There is no
    // test for existing files: each call makes the songs again.
    for (const auto& song : songs)
        ok = writeSong(folder + u'/' + QLatin1String(song.file), QString::fromUtf8(song.title),
                       QString::fromUtf8(song.artist), song.tune, song.seconds)
            && ok;
    return ok;
}

bool DemoDevice::fillAddressBook(const QString& path)
{
    AddressBook book(path);
    if (!book.isOpen())
        return false;
    // Counts people from 0, so photos go to the first, sixth, eleventh and so on; demoPhoto gets
    // the count after the increment: 1, 6, 11.
    int index = 0;
    for (const DemoPerson& demo : demoPeople()) {
        AddressBook::Person person;
        person.lastName = text(demo.last);
        person.firstName = text(demo.first);
        person.organization = text(demo.organization);
        for (const auto& [number, label] : demo.phones)
            person.phones.append({QString::fromUtf8(number), label});
        const int recordID = book.addPerson(person);
        if (recordID < 0)
            return false;
        // Every fifth contact has a photo.
        if (index++ % 5 == 0)
            book.setImageData(recordID, demoPhoto(index));
    }
    return book.save();
}

bool DemoDevice::prepare(const QStringList& builtInTones)
{
    // Collects the outcome. The steps below test it last, so an earlier failure does not keep
    // later files from being made.
    bool ok = true;
    const QString addressBook = Paths::addressBookDatabase();
    if (!QFileInfo::exists(addressBook))
        ok = AddressBook::create(addressBook) && fillAddressBook(addressBook) && ok;

    const QString calls = CallHistory::path();
    if (!QFileInfo::exists(calls) && CallHistory::create(calls)) {
        // Calls with a few contacts (record ids 1, 2, 6, 11) and two strangers.
        const QDateTime now = QDateTime::currentDateTimeUtc();
        // Ids 0 and -1 mark the two strangers. Times count back from one shared now: 26 hours
        // gives -93600 seconds.
        const struct { const char* number; int recordID; int hoursAgo; bool outgoing; } demoCalls[] = {
            {"13800138000", 1, 2, true},    {"13912345678", 2, 5, false}, {"15833334444", 6, 26, true},
            {"18088889999", 11, 30, false}, {"13800138000", 1, 50, false}, {"4008123123", 0, 70, false},
            {"075588887777", -1, 90, true},
        };
        for (const auto& call : demoCalls)
            ok = CallHistory::addCall(calls, QString::fromUtf8(call.number), call.recordID,
                                      now.addSecs(-3600LL * call.hoursAgo), 60, call.outgoing)
                && ok;
    }

    const QString preferences = Paths::systemPreferencesFile();
    if (!QFileInfo::exists(preferences))
        ok = PropertyList::writeFile(preferences,
                                     QVariantMap{{QStringLiteral("ringtone"), QStringLiteral("<default>")},
                                                 {QStringLiteral("sms-sound-identifier"),
                                                  QStringLiteral("texttone:Tri-tone")}},
                                     PropertyList::Format::Binary)
            && ok;

    for (int i = 0; i < builtInTones.size(); ++i)
        ok = prepareTone(builtInTones, i) && ok;
    return ok;
}

bool DemoDevice::prepareTone(const QStringList& builtInTones, int index)
{
    if (index < 0 || index >= builtInTones.size())
        return false;
    const QString path = Paths::deviceFile(builtInTones.at(index));
    // The tune is the position plus one, for prepare as well, so reordering the list gives files
    // not yet made another melody. An existing file counts as success.
    return QFileInfo::exists(path) || writeTone(path, quint32(index + 1), kToneSeconds);
}

} // namespace plat
