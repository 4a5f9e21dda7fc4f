/*
 * Compares two variants strictly and, when they differ, says where. Maps and lists are walked
 * recursively, and the first difference found is handed up unchanged through the calls.
 */
#pragma once

#include <QString>
#include <QVariant>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace test {

// Values read two ways must agree on the types too (QVariant's == converts
// between numbers and strings) and on the bits of reals (0.0 == -0.0).
inline ::testing::AssertionResult sameValue(const QVariant& a, const QVariant& b, const QString& at = QStringLiteral("/"))
{
    // The types are settled first, so an int 1 and a string "1" differ here and no comparison
    // below converts between types.
    if (a.isValid() != b.isValid() || a.typeId() != b.typeId())
        return ::testing::AssertionFailure() << at.toStdString() << ": types " << a.typeName() << " and "
                                             << b.typeName();
    if (a.typeId() == QMetaType::QVariantMap) {
        const QVariantMap x = a.toMap(), y = b.toMap();
        // QVariantMap keeps its keys sorted, so the order of insertion does not matter.
        if (x.keys() != y.keys())
            return ::testing::AssertionFailure() << at.toStdString() << ": keys differ";
        for (auto it = x.cbegin(); it != x.cend(); ++it) {
            // The path grows with each level: key "a" at the top gives "/a/", and item 2 of the
            // list under it "/a/2/".
            if (auto r = sameValue(it.value(), y.value(it.key()), at + it.key() + u'/'); !r)
                return r;
        }
        return ::testing::AssertionSuccess();
    }
    if (a.typeId() == QMetaType::QVariantList) {
        const QVariantList x = a.toList(), y = b.toList();
        if (x.size() != y.size())
            return ::testing::AssertionFailure() << at.toStdString() << ": sizes differ";
        for (qsizetype i = 0; i < x.size(); ++i) {
            if (auto r = sameValue(x[i], y[i], at + QString::number(i) + u'/'); !r)
                return r;
        }
        return ::testing::AssertionSuccess();
    }
    if (a.typeId() == QMetaType::Double) {
        const double x = a.toDouble(), y = b.toDouble();
        // Two NaNs count as equal whatever their bits. Other reals must match bit for bit, so 0.0
        // and -0.0 differ by their sign.
        if ((std::isnan(x) && std::isnan(y)) || std::memcmp(&x, &y, sizeof x) == 0)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << at.toStdString() << ": " << x << " != " << y;
    }
    // Everything else, containers of other types included, is left to QVariant's own comparison.
    if (a != b)
        return ::testing::AssertionFailure() << at.toStdString() << ": " << a.toString().toStdString()
                                             << " != " << b.toString().toStdString();
    return ::testing::AssertionSuccess();
}

} // namespace test
