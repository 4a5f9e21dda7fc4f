/*
 * Holds a section and row pair as a plain value whose equality, order and hash read the same two
 * fields, so it can key a QMap or QHash.
 */
#pragma once

#include <QHashFunctions>

namespace plat {

// A row of a sectioned table.
struct IndexPath
{
    int section = 0;
    int row = 0;

    friend bool operator==(const IndexPath& a, const IndexPath& b) { return a.section == b.section && a.row == b.row; }
    friend bool operator!=(const IndexPath& a, const IndexPath& b) { return !(a == b); }
    friend bool operator<(const IndexPath& a, const IndexPath& b)
    {
        // The section decides first: section 0, row 9 sorts before section 1, row 0.
        return a.section != b.section ? a.section < b.section : a.row < b.row;
    }
    friend size_t qHash(const IndexPath& p, size_t salt = 0) { return qHashMulti(salt, p.section, p.row); }
};

} // namespace plat
