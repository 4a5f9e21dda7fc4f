/*
 * Reads and writes an SQLite address book through one handle and reports commits made by others.
 * People and phones are written at once, whereas photos wait in m_pendingImages until save() and
 * are visible through imageData() before that. The methods that use the database test m_db first,
 * so a handle that failed to open answers with empty or failure values. Change detection starts
 * with setChangeCallback(): file signals lead to checkForChange(), which compares data versions
 * and posts the callback.
 */
#include "platform/AddressBook.h"

#include "platform/MainThread.h"
#include "platform/Paths.h"

#include <QFileInfo>
#include <QFileSystemWatcher>

namespace plat {

namespace {

// ABMultiValue.label holds the ROWID of a row in ABMultiValueLabel, so the mobile label is 1 here.
// The UNIQUE constraints are needed by later statements: INSERT OR IGNORE for labels and INSERT OR
// REPLACE for properties. The stored status '3' is Authorization::Authorized.
const char* const kSchema = R"(
CREATE TABLE ABPerson (ROWID INTEGER PRIMARY KEY AUTOINCREMENT, First TEXT, Last TEXT, Organization TEXT,
    CreationDate INTEGER, ModificationDate INTEGER);
CREATE TABLE ABMultiValue (UID INTEGER PRIMARY KEY, record_id INTEGER, property INTEGER, identifier INTEGER,
    label INTEGER, value TEXT, guid TEXT);
CREATE INDEX ABMultiValueRecordIDIndex ON ABMultiValue(record_id, property, identifier);
CREATE TABLE ABMultiValueLabel (value TEXT, UNIQUE(value));
CREATE TABLE ABThumbnailImage (record_id INTEGER PRIMARY KEY, data BLOB);
CREATE TABLE _SqliteDatabaseProperties (key TEXT, value TEXT, UNIQUE(key));
INSERT INTO ABMultiValueLabel (ROWID, value) VALUES (1, '_$!<Mobile>!$_');
INSERT INTO _SqliteDatabaseProperties (key, value) VALUES ('AuthorizationStatus', '3');
)";

// Returns a reference to the owning pointer itself, so instance() can fill it and resetInstance()
// can empty it.
std::unique_ptr<AddressBook>& sharedBook()
{
    static std::unique_ptr<AddressBook> book;
    return book;
}

} // namespace

AddressBook::AddressBook(const QString& path)
    : m_path(path.isEmpty() ? Paths::addressBookDatabase() : path)
{
    m_db = SqlDatabase::open(m_path, SqlDatabase::Mode::ReadWrite, &m_error);
}

AddressBook::~AddressBook()
{
    // The watcher has no parent, so it is deleted here. It is also the context of its own
    // connections, so no signal can reach checkForChange() after this.
    delete m_watcher;
}

bool AddressBook::create(const QString& path)
{
    if (QFileInfo::exists(path))
        return false;
    const auto db = SqlDatabase::open(path, SqlDatabase::Mode::Create);
    // Running the script in a transaction makes the tables and their first rows appear together or
    // not at all.
    return db && db->transaction([&] { return db->execScript(QString::fromUtf8(kSchema)); });
}

AddressBook::Authorization AddressBook::authorizationStatus() const
{
    QList<QVariantMap> rows;
    if (!m_db || !m_db->exec(QStringLiteral("SELECT value FROM _SqliteDatabaseProperties WHERE key = ?"),
                             {QStringLiteral("AuthorizationStatus")}, &rows))
        return Authorization::Restricted;
    // A readable book without the property counts as authorized, while a failed query above counts
    // as restricted.
    if (rows.isEmpty())
        return Authorization::Authorized;
    const int value = rows.first().value(QStringLiteral("value")).toInt();
    // Guards the cast to the enum: a stored 2 gives Denied, a stored 7 gives Restricted. Text that
    // is no number converts to 0, which is NotDetermined.
    return value >= 0 && value <= 3 ? Authorization(value) : Authorization::Restricted;
}

bool AddressBook::setAuthorizationStatus(Authorization status)
{
    return m_db
        && m_db->exec(QStringLiteral("INSERT OR REPLACE INTO _SqliteDatabaseProperties (key, value) VALUES (?, ?)"),
                      {QStringLiteral("AuthorizationStatus"), QString::number(int(status))});
}

QList<AddressBook::Person> AddressBook::allPeople() const
{
    if (!m_db || authorizationStatus() != Authorization::Authorized)
        return {};
    QList<QVariantMap> people;
    QList<QVariantMap> phones;
    // Two queries serve the whole book instead of one per person. The LEFT JOIN keeps phones
    // without a label row, whose label then reads as an empty string, and ordering by identifier
    // restores the order in which addPerson() numbered them.
    if (!m_db->exec(QStringLiteral("SELECT ROWID AS id, First, Last, Organization FROM ABPerson ORDER BY ROWID"), {},
                    &people)
        || !m_db->exec(QStringLiteral("SELECT v.record_id AS id, v.value AS value, l.value AS label FROM ABMultiValue v "
                                      "LEFT JOIN ABMultiValueLabel l ON l.ROWID = v.label "
                                      "WHERE v.property = ? ORDER BY v.record_id, v.identifier, v.UID"),
                       {kPhoneProperty}, &phones)) {
        m_error = m_db->lastError();
        return {};
    }
    QHash<int, QList<Phone>> phonesOf;
    for (const QVariantMap& row : std::as_const(phones))
        phonesOf[row.value(QStringLiteral("id")).toInt()].append(
            {row.value(QStringLiteral("value")).toString(), row.value(QStringLiteral("label")).toString()});
    QList<Person> result;
    result.reserve(people.size());
    for (const QVariantMap& row : std::as_const(people)) {
        Person person;
        person.recordID = row.value(QStringLiteral("id")).toInt();
        person.firstName = row.value(QStringLiteral("First")).toString();
        person.lastName = row.value(QStringLiteral("Last")).toString();
        person.organization = row.value(QStringLiteral("Organization")).toString();
        // A person without phones has no entry in the hash and gets an empty list.
        person.phones = phonesOf.value(person.recordID);
        result.append(person);
    }
    return result;
}

QByteArray AddressBook::imageData(int recordID) const
{
    // Tests for the key, not the bytes, since an empty staged value means the photo is to be
    // removed and must hide the stored one.
    if (m_pendingImages.contains(recordID))
        return m_pendingImages.value(recordID);
    QList<QVariantMap> rows;
    if (!m_db || !m_db->exec(QStringLiteral("SELECT data FROM ABThumbnailImage WHERE record_id = ?"), {recordID}, &rows)
        || rows.isEmpty())
        return {};
    return rows.first().value(QStringLiteral("data")).toByteArray();
}

void AddressBook::setImageData(int recordID, const QByteArray& png)
{
    m_pendingImages.insert(recordID, png);
}

bool AddressBook::save()
{
    if (!m_db)
        return false;
    // All staged photos go into one transaction, and the first failure ends it. The staged set is
    // cleared only on success, so a failed save() can be tried again with nothing lost.
    const bool ok = m_db->transaction([this] {
        for (auto it = m_pendingImages.cbegin(); it != m_pendingImages.cend(); ++it) {
            const bool done = it.value().isEmpty()
                ? m_db->exec(QStringLiteral("DELETE FROM ABThumbnailImage WHERE record_id = ?"), {it.key()})
                : m_db->exec(QStringLiteral("INSERT OR REPLACE INTO ABThumbnailImage (record_id, data) VALUES (?, ?)"),
                             {it.key(), it.value()});
            if (!done)
                return false;
        }
        return true;
    });
    if (ok)
        m_pendingImages.clear();
    else
        m_error = m_db->lastError();
    return ok;
}

int AddressBook::addPerson(const Person& person)
{
    if (!m_db)
        return -1;
    int recordID = -1;
    // Empty names are stored as NULL rather than as empty text; both read back as empty strings.
    const auto nullable = [](const QString& text) { return text.isEmpty() ? QVariant() : QVariant(text); };
    const bool ok = m_db->transaction([&] {
        if (!m_db->exec(QStringLiteral("INSERT INTO ABPerson (First, Last, Organization) VALUES (?, ?, ?)"),
                        {nullable(person.firstName), nullable(person.lastName), nullable(person.organization)}))
            return false;
        // Must be read before the label and phone inserts below, which move the last insert id on
        // to their own rows.
        recordID = int(m_db->lastInsertRowId());
        for (int i = 0; i < person.phones.size(); ++i) {
            const Phone& phone = person.phones.at(i);
            // Stays an invalid variant, bound as NULL, when the phone has no label.
            QVariant label;
            if (!phone.label.isEmpty()) {
                QList<QVariantMap> rows;
                // The insert does nothing when the label already exists, so the id has to come
                // from the SELECT and not from the last insert id.
                if (!m_db->exec(QStringLiteral("INSERT OR IGNORE INTO ABMultiValueLabel (value) VALUES (?)"), {phone.label})
                    || !m_db->exec(QStringLiteral("SELECT ROWID AS id FROM ABMultiValueLabel WHERE value = ?"),
                                   {phone.label}, &rows)
                    || rows.isEmpty())
                    return false;
                label = rows.first().value(QStringLiteral("id"));
            }
            // The list position becomes the identifier: two phones get 0 and 1, and allPeople()
            // returns them in that order.
            if (!m_db->exec(QStringLiteral("INSERT INTO ABMultiValue (record_id, property, identifier, label, value) "
                                           "VALUES (?, ?, ?, ?, ?)"),
                            {recordID, kPhoneProperty, i, label, phone.value}))
                return false;
        }
        return true;
    });
    // recordID may already hold the id of the row that was undone, so failure returns a plain -1.
    if (!ok) {
        m_error = m_db->lastError();
        return -1;
    }
    return recordID;
}

bool AddressBook::removePerson(int recordID)
{
    // The person's phones and photo go in the same transaction, leaving no rows that point to a
    // missing record. Label rows stay, because other people's phones may share them.
    return m_db && m_db->transaction([&] {
        return m_db->exec(QStringLiteral("DELETE FROM ABMultiValue WHERE record_id = ?"), {recordID})
            && m_db->exec(QStringLiteral("DELETE FROM ABThumbnailImage WHERE record_id = ?"), {recordID})
            && m_db->exec(QStringLiteral("DELETE FROM ABPerson WHERE ROWID = ?"), {recordID});
    });
}

void AddressBook::setChangeCallback(QObject* receiver, std::function<void()> fn)
{
    m_receiver = receiver;
    m_onChange = std::move(fn);
    // A second call only swaps the receiver and callback; the watcher and its version baseline are
    // set up once.
    if (!m_db || m_watcher)
        return;
    m_dataVersion = m_db->dataVersion();
    m_watcher = new QFileSystemWatcher;
    // Commits of other handles rewrite the file (rollback journal) or its
    // write-ahead log.
    m_watcher->addPath(m_path);
    // The folder is watched too, because a journal or log file appears beside the database, and
    // the database itself may be replaced.
    m_watcher->addPath(QFileInfo(m_path).absolutePath());
    QObject::connect(m_watcher, &QFileSystemWatcher::fileChanged, m_watcher, [this] { checkForChange(); });
    QObject::connect(m_watcher, &QFileSystemWatcher::directoryChanged, m_watcher, [this] { checkForChange(); });
}

void AddressBook::checkForChange()
{
    // QFileSystemWatcher stops watching a file that was removed or replaced, so the path is added
    // again once the file exists.
    if (!m_watcher->files().contains(m_path) && QFileInfo::exists(m_path))
        m_watcher->addPath(m_path);
    const qint64 version = m_db->dataVersion();
    // One commit can raise several signals. If the version goes from 5 to 6, the first signal
    // posts the callback and the rest find 6 and return.
    if (version == m_dataVersion)
        return;
    m_dataVersion = version;
    // Posted, so a callback may drop this handle (instance() re-opens it).
    if (m_receiver && m_onChange)
        MainThread::post(m_receiver, m_onChange);
}

AddressBook* AddressBook::instance()
{
    Q_ASSERT(MainThread::isMainThread());
    auto& book = sharedBook();
    if (!book)
        book = std::make_unique<AddressBook>();
    return book.get();
}

void AddressBook::resetInstance()
{
    sharedBook().reset();
}

} // namespace plat
