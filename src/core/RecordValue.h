#pragma once

#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <memory>
#include <optional>

// Reading record fields from reply and store dictionaries. An absent key or a
// null value leaves the field alone; numbers are also accepted as numeric
// texts ("12", "-3", "1.5e3"), texts as the decimal text of a number. A value
// of the wrong kind (a list where a number is due) is ignored like an absent
// one, so a malformed reply never fails a whole record.
class RecordValue
{
public:
    // Present and not null.
    static bool has(const QVariantMap& dict, const QString& key);

    // One value: nullopt for absent, null or an unusable kind.
    static std::optional<qint64> toInt64(const QVariant& value);  // truncated toward zero, clamped
    static std::optional<qint32> toInt32(const QVariant& value);  // clamped to 32 bits
    static std::optional<double> toReal(const QVariant& value);
    static std::optional<bool> toBool(const QVariant& value);
    static std::optional<QString> toText(const QVariant& value);
    // A time in seconds read as a real, truncated toward zero and clamped to
    // the signed 32-bit range.
    static std::optional<qint64> toSeconds32(const QVariant& value);

    // Fill a field from dict[key]; true when the field was taken.
    static bool readInt32(const QVariantMap& dict, const QString& key, qint32& field);
    static bool readInt64(const QVariantMap& dict, const QString& key, qint64& field);
    static bool readReal(const QVariantMap& dict, const QString& key, float& field);
    static bool readBool(const QVariantMap& dict, const QString& key, bool& field);
    static bool readText(const QVariantMap& dict, const QString& key, QString& field);
    // The same from a value already found (invalid when absent).
    static bool readInt32(const QVariant& value, qint32& field);
    static bool readInt64(const QVariant& value, qint64& field);
    static bool readReal(const QVariant& value, float& field);
    static bool readBool(const QVariant& value, bool& field);
    static bool readText(const QVariant& value, QString& field);

    // One element of a stored list made into its record as the file is read
    // (plat::PropertyList::readFile's `element`); other elements stay as they
    // are, for readList to name.
    template <typename Record, typename Read>
    static QVariant readElement(QVariant&& element, Read read)
    {
        if (element.metaType().id() != QMetaType::QVariantMap)
            return std::move(element);
        auto record = std::make_shared<Record>();
        read(*record, element.toMap());
        return QVariant::fromValue(std::move(record));
    }

    // A list of records: each dictionary element becomes one record made by
    // read(record, dict), and an element readElement made is taken as it is;
    // other elements are skipped and named in *error. A value that is not a
    // list gives none and an error.
    template <typename Record, typename Read>
    static QList<std::shared_ptr<Record>> readList(const QVariant& list, QString* error, Read read)
    {
        QList<std::shared_ptr<Record>> result;
        if (!list.isValid() || list.isNull())
            return result;
        if (list.metaType().id() != QMetaType::QVariantList) {
            if (error)
                *error = QStringLiteral("list is not an array");
            return result;
        }
        const QVariantList elements = list.toList();
        result.reserve(elements.size());
        for (qsizetype i = 0; i < elements.size(); ++i) {
            if (elements.at(i).metaType() == QMetaType::fromType<std::shared_ptr<Record>>()) {
                result.append(elements.at(i).value<std::shared_ptr<Record>>());
                continue;
            }
            if (elements.at(i).metaType().id() != QMetaType::QVariantMap) {
                if (error)
                    *error = QStringLiteral("element %1 is not a dictionary").arg(i);
                continue;
            }
            auto record = std::make_shared<Record>();
            read(*record, elements.at(i).toMap());
            result.append(record);
        }
        return result;
    }
};
