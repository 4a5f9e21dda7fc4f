#pragma once

// How GoogleTest prints Qt's values in a failure: strings as escaped text
// rather than their bytes (so lists of them read as text too), variants and
// maps as Qt's debug output writes them.

#include <QByteArray>
#include <QDebug>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <gtest/gtest-printers.h>

#include <ostream>

inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << ::testing::PrintToString(text.toStdString());
}

inline void PrintTo(const QByteArray& bytes, std::ostream* out)
{
    *out << ::testing::PrintToString(bytes.toStdString());
}

inline void PrintTo(const QVariant& value, std::ostream* out)
{
    QString text;
    QDebug(&text).nospace() << value;
    *out << text.toStdString();
}

inline void PrintTo(const QVariantMap& map, std::ostream* out)
{
    QString text;
    QDebug(&text).nospace() << map;
    *out << text.toStdString();
}
