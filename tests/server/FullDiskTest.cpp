/*
 * Runs the server with its data folder on an 8 MB tmpfs, uses up the free space with a filler
 * file, and checks what the server answers and what it keeps. The fixture mounts the folder before
 * any server start and stops the server before detaching it. The tests start the server
 * themselves, because one of them needs the disk nearly full at the very first start. The other
 * two take the catalogue's contents as text just before filling the disk and compare them at the
 * end, so whatever should be stored has to be written before that snapshot.
 */
#include "tests/server/ServerClient.h"

#include "platform/SqlDatabase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

using test::RingServerProcess;
using test::ServerClient;

namespace {

using Args = ServerClient::Args;

// Every row of every table, as text.
QStringList contentsOf(const QString& path)
{
    // Each row becomes one string of table name, colon and key=value pairs: a row of table t with
    // a = 1 and b = 2 gives "t:a=1,b=2". Tables are sorted by name, rows by rowid and columns by
    // the map's key order, so equal contents give equal lists.
    QStringList out;
    const auto db = plat::SqlDatabase::open(path, plat::SqlDatabase::Mode::ReadOnly);
    // A failed open gives this one entry, which has no colon and so cannot equal a row in a real
    // snapshot.
    if (!db)
        return {QStringLiteral("cannot open")};
    QList<QVariantMap> tables;
    db->exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"), {}, &tables);
    for (const QVariantMap& table : tables) {
        const QString name = table.value(QStringLiteral("name")).toString();
        QList<QVariantMap> rows;
        db->exec(QStringLiteral("SELECT * FROM \"%1\" ORDER BY rowid").arg(name), {}, &rows);
        for (const QVariantMap& row : rows) {
            QStringList values;
            for (auto it = row.cbegin(); it != row.cend(); ++it)
                values << it.key() + QLatin1Char('=') + it.value().toString();
            out << name + QLatin1Char(':') + values.join(QLatin1Char(','));
        }
    }
    return out;
}

std::string text(const QJsonObject& reply)
{
    return QJsonDocument(reply).toJson(QJsonDocument::Compact).toStdString();
}

QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Writes until the file system has no byte left.
bool fill(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0)
        return false;
    const QByteArray chunk(1 << 20, 'f');
    // The sizes shrink so that no gap is left: with 2.5 MiB free, two 1 MiB writes succeed and the
    // third falls short, then 4096-byte and single-byte writes use up what remains. A short write
    // ends its loop just as an error does, since it returns less than the size asked for.
    for (const qsizetype size : {qsizetype(1) << 20, qsizetype(4096), qsizetype(1)}) {
        while (::write(fd, chunk.constData(), size_t(size)) == ssize_t(size)) {
        }
    }
    // One more byte must fail with ENOSPC; a write stopped by another error does not count as a
    // full disk. The result is taken before close, which may change errno.
    const bool full = ::write(fd, chunk.constData(), 1) < 0 && errno == ENOSPC;
    ::close(fd);
    return full;
}

// A write command, and the failure it answers when nothing could be stored:
// the reply's code and text, or the carrier's "res" and "message".
struct WriteCase
{
    // Only labels the failures of this case; the command sent is the next field.
    const char* name;
    const char* command;
    Args args;
    // When true, the outcome is read from the reply's "data" object and the outer code is not
    // checked.
    bool carrier;
    int code;
    const char* says;
    // Adds a picture to the request, which then goes out as a form post. The loop tests this
    // before device, so a case with both would be sent by the fixture's client.
    bool picture = false;
    const char* device = nullptr; // another device than the test's
};

} // namespace

class FullDisk : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A skip or fatal failure in SetUp keeps the test body from running, but TearDown still
        // runs.
        if (::geteuid() != 0)
            GTEST_SKIP() << "a full disk is a small tmpfs here, and mounting one needs root";
        // The mount point has to exist, and the mount has to be in place before the server creates
        // files, or they would land on the disk underneath and never run out of room.
        ASSERT_TRUE(QDir().mkpath(server.dataDir()));
        if (::mount("tmpfs", QFile::encodeName(server.dataDir()).constData(), "tmpfs", 0, "size=8m") != 0)
            GTEST_SKIP() << "cannot mount a tmpfs: " << std::strerror(errno);
        // Set only after the mount succeeded, so that TearDown detaches nothing it did not mount.
        mounted = true;
    }

    // A fatal assertion returns only from this function, so callers wrap it in
    // ASSERT_NO_FATAL_FAILURE to end the test as well.
    void startAndLogIn()
    {
        ASSERT_TRUE(server.start()) << server.errorOutput().toStdString();
        client.login(QStringLiteral("full-disk-token"));
        ASSERT_GT(client.uid, 0);
    }

    void TearDown() override
    {
        // The server goes first because it has files open in the folder. MNT_DETACH then takes the
        // mount out of the tree even if something still holds a file there, where a plain unmount
        // would fail as busy.
        server.stop();
        if (mounted)
            ::umount2(QFile::encodeName(server.dataDir()).constData(), MNT_DETACH);
    }

    QJsonObject run(const QString& command, const Args& args)
    {
        return client.command(command, args).json();
    }

    // Requests a code over the server's own command and reads it back from the outbox file. Lines
    // for other numbers are passed over and the last match wins, so a repeated request gives the
    // newest code. The result is empty if no line matches, which is why callers check for six
    // characters.
    QString codeSentTo(const QString& mobile)
    {
        EXPECT_EQ(run(QStringLiteral("send_vcode"), {{QStringLiteral("mobile"), mobile}}).value(QStringLiteral("code")).toInt(), 1);
        // Expects the two keys next to each other, in this order and without blanks, so a change
        // in how the outbox line is written has to be followed here. The code stays text to keep
        // leading zeros.
        static const QRegularExpression kCode(QStringLiteral("\"mobile\":\"(\\d+)\",\"text\":\"您的验证码是(\\d{6})"));
        QString code;
        for (const QString& line : QString::fromUtf8(bytesOf(outbox())).split(QLatin1Char('\n'))) {
            const QRegularExpressionMatch m = kCode.match(line);
            // A line that does not match captures an empty string, which equals no real number.
            if (m.captured(1) == mobile)
                code = m.captured(2);
        }
        return code;
    }

    QString catalogue() const { return server.dataDir() + QStringLiteral("/catalogue.sqlite"); }
    QString outbox() const { return server.dataDir() + QStringLiteral("/sms-outbox.jsonl"); }

    // Declared before client, which is built from it and must not outlive it.
    RingServerProcess server;
    ServerClient client{server};
    bool mounted = false;
};

// With the data folder full, every write answers failure with a text the
// client shows; reads are answered; and what was stored before stays exactly
// as it was: no row, no SMS, no picture of a write that failed.
TEST_F(FullDisk, WritesThatCannotBeStoredAnswerFailureAndLeaveNothingBehind)
{
    ASSERT_NO_FATAL_FAILURE(startAndLogIn());
    // The codes have to be sent while there is room, since send_vcode itself fails later. One is
    // for the binding that gets the right code, one for the binding that gets a wrong one, and one
    // for open_crbt.
    const QString bound = codeSentTo(QStringLiteral("13800138001"));
    const QString tried = codeSentTo(QStringLiteral("13800138002"));
    const QString opening = codeSentTo(QStringLiteral("13800138003"));
    ASSERT_EQ(bound.size(), 6);
    ASSERT_EQ(tried.size(), 6);
    ASSERT_EQ(opening.size(), 6);
    // Well formed but different from the real code: 000041 gives 000042, and 999999 wraps round to
    // 000000.
    const QString wrong = QStringLiteral("%1").arg((tried.toInt() + 1) % 1000000, 6, 10, QLatin1Char('0'));
    // The uploaded file serves twice: it is registered now, which yields the id for act_delwork,
    // and again on the full disk, where the registration has to fail although the upload exists.
    const QString take = client.upload(QStringLiteral("w.wav"), "RIFF-work");
    ASSERT_FALSE(take.isEmpty());
    const QJsonObject work = run(QStringLiteral("upload_userring"), {{QStringLiteral("url"), take},
                                                                     {QStringLiteral("backring"), QStringLiteral("0")},
                                                                     {QStringLiteral("title"), QStringLiteral("作品")},
                                                                     {QStringLiteral("usetype"), QStringLiteral("2")},
                                                                     {QStringLiteral("objid"), QStringLiteral("1")}});
    const QString workid = QString::number(work.value(QStringLiteral("data")).toObject().value(QStringLiteral("userringid")).toInteger());
    ASSERT_EQ(work.value(QStringLiteral("code")).toInt(), 1);
    ASSERT_EQ(run(QStringLiteral("set_user_crbt"), {{QStringLiteral("caller"), QString()},
                                                    {QStringLiteral("ringid"), QStringLiteral("1250")},
                                                    {QStringLiteral("idtype"), QStringLiteral("1")}})
                  .value(QStringLiteral("code"))
                  .toInt(),
              1);
    // The carrier settles the setting now, while it can still be stored.
    ASSERT_EQ(run(QStringLiteral("get_crbt_list"), {}).value(QStringLiteral("code")).toInt(), 1);

    // A device whose user signed in before its push token came.
    ServerClient tokenless(server);
    tokenless.usercode = QStringLiteral("device-0003");
    // Logs in with an empty token, so that the last case below, the same device with a token, has
    // something new to store.
    ASSERT_EQ(tokenless.login(QString()).value(QStringLiteral("code")).toInt(), 1);

    // Taken after all the preparation: a row stored between here and the end of the test makes the
    // final comparison fail.
    const QStringList stored = contentsOf(catalogue());
    ASSERT_FALSE(stored.isEmpty());
    const QByteArray sms = bytesOf(outbox());
    const QString filler = server.dataDir() + QStringLiteral("/filler");
    ASSERT_TRUE(fill(filler));

    // The cases build on the state prepared above: the codes, the upload, the work's id and tone
    // 1250. A wrong code expects the same text as the right one, so the reply has to report the
    // failed storing and not the mismatch.
    const QList<WriteCase> writes = {
        {"send_vcode", "send_vcode", {{"mobile", "13800138009"}}, false, 0, "验证码发送失败，请稍后再试"},
        {"set_userinfo", "set_userinfo", {{"nickname", "新昵称"}, {"email", ""}, {"mobile", ""}}, false, 0, "修改失败，请稍后再试"},
        {"set_userinfo with a picture", "set_userinfo",
         {{"nickname", "新昵称"}, {"email", ""}, {"mobile", ""}, {"headtype", "21"}, {"picformat", "png"}}, false, 0, "头像保存失败",
         true},
        {"feedback", "feedback", {{"content", "磁盘满了"}, {"ver", "1.0"}}, false, 0, "提交失败，请稍后再试"},
        {"set_user_spread", "set_user_spread", {{"phone", "13900000001"}}, false, 0, "推荐失败，请稍后再试"},
        {"user_binding with the right code", "user_binding",
         {{"info", "13800138001"}, {"type", "1"}, {"operating", "1"}, {"code", bound}}, false, 0, "绑定失败，请稍后再试"},
        {"user_binding with a wrong code", "user_binding",
         {{"info", "13800138002"}, {"type", "1"}, {"operating", "1"}, {"code", wrong}}, false, 0, "绑定失败，请稍后再试"},
        {"open_crbt with the right code", "open_crbt", {{"type", "1"}, {"pwd", opening}, {"userphone", "13800138003"}}, true, 0,
         "开通失败，请稍后再试"},
        {"open_crbt asking for a code", "open_crbt", {{"type", "1"}, {"pwd", "-1"}, {"userphone", "13800138008"}}, true, 1013,
         "验证码发送失败，请稍后再试"},
        {"open_crbt by request", "open_crbt", {{"type", "2"}, {"pwd", ""}, {"userphone", "13800138007"}}, true, 0, "开通请求发送失败，请稍后再试"},
        {"set_user_crbt", "set_user_crbt", {{"caller", "13900000000"}, {"ringid", "1251"}, {"idtype", "1"}}, false, 0,
         "设置失败，请稍后再试"},
        {"del_crbt_setting of the callers", "del_crbt_setting", {{"ringid", "1250"}, {"caller", "-1"}}, false, 0, "操作失败，请稍后再试"},
        {"del_crbt_setting of the tone", "del_crbt_setting", {{"ringid", "1250"}, {"caller", "-2"}}, false, 0, "删除失败，请稍后再试"},
        {"upload_userring", "upload_userring",
         {{"url", take}, {"backring", "0"}, {"title", "新作"}, {"usetype", "1"}}, false, 0, "上传失败，请稍后再试"},
        {"act_delwork", "act_delwork", {{"workid", workid}}, false, 0, "删除失败，请稍后再试"},
        {"get_message filling a new inbox", "get_message", {{"datetime", ""}}, false, 0, "消息获取失败，请稍后再试"},
        {"login of a new device", "login", {{"token", "another-token"}, {"autoregister", "1"}}, false, 0, "登录失败", false,
         "device-0002"},
        {"login bringing a device's first push token", "login", {{"token", "late-token"}, {"autoregister", "1"}}, false, 0,
         "登录失败，请稍后再试", false, "device-0003"},
    };
    for (const WriteCase& w : writes) {
        SCOPED_TRACE(w.name);
        QJsonObject reply;
        if (w.picture) {
            // 65536 bytes become 87384 base64 characters, sent in the body. They are
            // percent-encoded because "+", "/" and "=" can appear in base64 and "+" would be read
            // as a blank in a form. The picture is appended after signing, so the signature is
            // made without it.
            const QByteArray picture(64 * 1024, 'p');
            reply = client.post(server.commandUrl(), client.signedQuery(QString::fromLatin1(w.command), w.args) + "&headpic="
                                                         + QUrl::toPercentEncoding(QString::fromLatin1(picture.toBase64())))
                        .json();
        } else if (w.device) {
            // A client of its own carries the other device's usercode, and the fixture's client
            // stays logged in for the remaining cases and the reads.
            ServerClient other(server);
            other.usercode = QString::fromLatin1(w.device);
            reply = other.command(QStringLiteral("login"), w.args).json();
        } else {
            reply = run(QString::fromLatin1(w.command), w.args);
        }
        const QJsonObject answer = w.carrier ? reply.value(QStringLiteral("data")).toObject() : reply;
        // The default of -1 matches no case. Without it, a reply lacking the field would read as 0
        // and pass for the expected failure in nearly all of them.
        EXPECT_EQ(answer.value(w.carrier ? QStringLiteral("res") : QStringLiteral("code")).toInt(-1), w.code) << text(reply);
        EXPECT_EQ(answer.value(w.carrier ? QStringLiteral("message") : QStringLiteral("msg")).toString(), QString::fromUtf8(w.says))
            << text(reply);
    }

    // The login here repeats the device and token of startAndLogIn, so unlike the two logins above
    // it brings nothing new and has to succeed.
    const QList<QPair<const char*, Args>> reads = {
        {"login", {{"token", "full-disk-token"}, {"autoregister", "1"}}},
        {"get_toplist", {{"toptype", "3"}, {"objtype", "1"}, {"superiorid", "1"}, {"start", "0"}, {"records", "20"}}},
        {"get_ringinfo", {{"ringid", "1001"}}},
        {"search_content", {{"key", "林"}, {"keytype", "1"}, {"restype", "23"}, {"start", "0"}, {"records", "20"}}},
        {"get_crbt_list", {{"type", "1"}}},
        {"act_getworkslist", {{"search_actid", "1"}, {"start", "0"}, {"records", "20"}}},
        {"get_fileurllist", {{"ringid", "1001"}, {"source", "1"}, {"type", "1"}, {"downtype", "3"}}},
        {"get_information", {{"code", "-1"}}},
    };
    for (const auto& [command, args] : reads) {
        const QJsonObject reply = run(QString::fromLatin1(command), args);
        EXPECT_EQ(reply.value(QStringLiteral("code")).toInt(), 1) << command << " " << text(reply);
        const QJsonObject data = reply.value(QStringLiteral("data")).toObject();
        // A reply that carries a list must have something in it, so an empty answer does not pass
        // as a served read. Replies without a list are judged by their code alone.
        EXPECT_TRUE(!data.contains(QStringLiteral("list")) || !data.value(QStringLiteral("list")).toArray().isEmpty())
            << command << " " << text(reply);
    }

    // Room again, then a clean stop: the catalogue is whole and closed.
    ASSERT_TRUE(QFile::remove(filler));
    ::kill(pid_t(server.processId()), SIGTERM);
    EXPECT_EQ(server.waitForExit(), 0) << server.errorOutput().toStdString();
    // SQLite removes both files when the last connection closes cleanly. They are checked before
    // contentsOf opens the catalogue again, because a reader may create them itself.
    EXPECT_FALSE(QFileInfo::exists(catalogue() + QStringLiteral("-wal")));
    EXPECT_FALSE(QFileInfo::exists(catalogue() + QStringLiteral("-shm")));
    EXPECT_EQ(contentsOf(catalogue()), stored);
    EXPECT_TRUE(bytesOf(outbox()) == sms) << "the SMS outbox changed";
    // Hidden files count too, so a half-written picture under a dotted name would be found. A
    // folder that was never created also gives an empty list.
    EXPECT_TRUE(QDir(server.dataDir() + QStringLiteral("/heads")).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

// A stop while the disk is still full loses nothing committed: a log left
// beside the catalogue is read back by the next start, on the full disk
// too, and what was stored before is all there.
TEST_F(FullDisk, AStopWhileTheDiskIsFullLosesNothingCommitted)
{
    ASSERT_NO_FATAL_FAILURE(startAndLogIn());
    const Args setting{{QStringLiteral("caller"), QString()}, {QStringLiteral("ringid"), QStringLiteral("1250")},
                       {QStringLiteral("idtype"), QStringLiteral("1")}};
    ASSERT_EQ(run(QStringLiteral("set_user_crbt"), setting).value(QStringLiteral("code")).toInt(), 1);
    const Args feedback{{QStringLiteral("content"), QStringLiteral("磁盘快满了")}, {QStringLiteral("ver"), QStringLiteral("1.0")}};
    ASSERT_EQ(run(QStringLiteral("feedback"), feedback).value(QStringLiteral("code")).toInt(), 1);
    // Asks the server for the user's tones and returns their ids in the order of the reply, so the
    // same question can be put before the stop and after the restart.
    auto library = [&] {
        QList<qint64> tones;
        for (const QJsonValue& tone : run(QStringLiteral("get_crbt_list"), {{QStringLiteral("type"), QStringLiteral("1")}})
                                          .value(QStringLiteral("data")).toObject().value(QStringLiteral("list")).toArray())
            tones << tone.toObject().value(QStringLiteral("objid")).toInteger();
        return tones;
    };
    // The carrier settles the setting now, while it can still be stored.
    ASSERT_EQ(library(), QList<qint64>{1250});
    const QStringList stored = contentsOf(catalogue());
    ASSERT_FALSE(stored.isEmpty());
    const QString filler = server.dataDir() + QStringLiteral("/filler");
    ASSERT_TRUE(fill(filler));
    // The same request was answered with 1 above, so this shows that the server itself has run out
    // of room. Its row must not turn up in the final snapshot.
    EXPECT_EQ(run(QStringLiteral("feedback"), feedback).value(QStringLiteral("code")).toInt(), 0);

    ::kill(pid_t(server.processId()), SIGTERM);
    EXPECT_EQ(server.waitForExit(), 0) << server.errorOutput().toStdString();
    // The filler is still in place, so the catalogue has to be opened, and any log read back,
    // without free space.
    ASSERT_TRUE(server.restart()) << server.errorOutput().toStdString();
    // No new login is made: the client goes on as the user of the first run.
    EXPECT_EQ(library(), QList<qint64>{1250});
    ::kill(pid_t(server.processId()), SIGTERM);
    EXPECT_EQ(server.waitForExit(), 0) << server.errorOutput().toStdString();

    ASSERT_TRUE(QFile::remove(filler));
    // The first feedback must be there and the refused one must not, and neither the stops nor the
    // restart may have added a row.
    EXPECT_EQ(contentsOf(catalogue()), stored);
}

// A first start with room for the tables but not for the demo catalogue
// refuses to serve an empty or half-filled one; once there is room, the next
// start fills it whole.
TEST_F(FullDisk, AFirstStartWithoutRoomForTheDemoCatalogueRefusesAndALaterOneFillsItWhole)
{
    const QString filler = server.dataDir() + QStringLiteral("/filler");
    ASSERT_TRUE(fill(filler));
    // Filling first and then giving back 160 KiB, or 163840 bytes, sets the free space whatever
    // the mount's exact capacity. The amount has to lie between what the tables need and what the
    // demo catalogue needs, so it must be chosen again if either changes much.
    ASSERT_TRUE(QFile::resize(filler, QFileInfo(filler).size() - 160 * 1024));

    EXPECT_FALSE(server.start());
    // A full disk ends the start with 1, while a damaged catalogue ends it with 2.
    EXPECT_EQ(server.exitCode(), 1);
    EXPECT_TRUE(server.errorOutput().contains(QStringLiteral("full"))) << server.errorOutput().toStdString();
    // Rows in other tables are allowed, but a single tone or user would mean that part of the demo
    // catalogue was kept. The colon ends the table name, so a table whose name merely begins the
    // same way does not match.
    for (const QString& row : contentsOf(catalogue()))
        EXPECT_FALSE(row.startsWith(QStringLiteral("tones:")) || row.startsWith(QStringLiteral("users:"))) << row.toStdString();

    ASSERT_TRUE(QFile::remove(filler));
    // Starts on the files the refused start left behind, not on an empty folder.
    ASSERT_NO_FATAL_FAILURE(startAndLogIn());
    const QJsonObject list = run(QStringLiteral("get_toplist"), {{QStringLiteral("toptype"), QStringLiteral("3")},
                                                                  {QStringLiteral("objtype"), QStringLiteral("1")},
                                                                  {QStringLiteral("superiorid"), QStringLiteral("1")},
                                                                  {QStringLiteral("start"), QStringLiteral("0")},
                                                                  {QStringLiteral("records"), QStringLiteral("20")}});
    EXPECT_FALSE(list.value(QStringLiteral("data")).toObject().value(QStringLiteral("list")).toArray().isEmpty()) << text(list);
}
