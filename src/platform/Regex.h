#pragma once

#include <QString>
#include <QStringList>

namespace plat {

// Regular expressions on ICU (icu::RegexMatcher), over QString. An invalid
// pattern matches nothing and replaces nothing.
class Regex
{
public:
    // Whether the pattern matches somewhere in the text.
    static bool matches(const QString& pattern, const QString& text);
    // Whether the pattern matches the whole text.
    static bool matchesWhole(const QString& pattern, const QString& text);
    // The groups of the first match: [0] the whole match, then each group
    // (empty for a group that took no part); empty list when there is no match.
    static QStringList capture(const QString& pattern, const QString& text);
    // Every whole match, in order.
    static QStringList findAll(const QString& pattern, const QString& text);
    // Replaces every match; "$1" in the replacement names a group.
    static QString replaceAll(const QString& pattern, const QString& text, const QString& replacement);
};

} // namespace plat
