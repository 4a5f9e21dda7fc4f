#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QVariantMap>

// The arguments of one command request (a GET query or a form-POST body) in
// the order they arrived, decoded, and the check of their signature: the
// values in that order (without "hash") followed by the signing key, MD5 in
// upper-case hex, must equal "hash".
class CommandQuery
{
public:
    using Pairs = QList<QPair<QString, QString>>;

    // The client's commands carry about twenty arguments; a query with more
    // than this is refused, and what lies past the bound is never kept.
    static constexpr int kMaxArguments = 256;

    // Splits "a=1&b=%E4%B8%AD" into pairs; "+" stays a plus sign.
    static CommandQuery parse(const QByteArray& raw);
    static QString percentDecode(const QByteArray& text);

    const Pairs& pairs() const { return m_pairs; }
    QString value(const QString& key) const;
    bool has(const QString& key) const;
    QVariantMap toMap() const;

    // Empty when the signature holds; otherwise why not. Keys in unsigned are
    // not part of the signature (the form POST's picture).
    QString verify(const QString& appId, const QString& signKey, const QStringList& unsigned_ = {}) const;

private:
    Pairs m_pairs;
    bool m_tooMany = false;
};
