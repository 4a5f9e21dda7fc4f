/*
 * Wraps ICU's matcher for QString, compiling the pattern anew on each call and keeping no state
 * between calls. ICU's error codes end here: callers see false, an empty result or the unchanged
 * text.
 */
#include "platform/Regex.h"

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <memory>

namespace plat {

namespace {

// Both sides hold UTF-16, so the code units are copied as they are, without conversion.
icu::UnicodeString toIcu(const QString& text)
{
    return icu::UnicodeString(reinterpret_cast<const char16_t*>(text.utf16()), int32_t(text.size()));
}

QString fromIcu(const icu::UnicodeString& text)
{
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

// The matcher refers to the input instead of copying it, so the caller must keep that string alive
// as long as the matcher. This is why the methods hold it in a named local. Null when the pattern
// does not compile.
std::unique_ptr<icu::RegexMatcher> matcherFor(const QString& pattern, const icu::UnicodeString& input)
{
    UErrorCode status = U_ZERO_ERROR;
    auto matcher = std::make_unique<icu::RegexMatcher>(toIcu(pattern), input, 0, status);
    if (U_FAILURE(status))
        return nullptr;
    return matcher;
}

} // namespace

bool Regex::matches(const QString& pattern, const QString& text)
{
    const icu::UnicodeString input = toIcu(text);
    auto matcher = matcherFor(pattern, input);
    return matcher && matcher->find();
}

bool Regex::matchesWhole(const QString& pattern, const QString& text)
{
    const icu::UnicodeString input = toIcu(text);
    auto matcher = matcherFor(pattern, input);
    UErrorCode status = U_ZERO_ERROR;
    // The pattern "a+" matches "aa" here but not "aab", which matches() would accept.
    return matcher && matcher->matches(status) && U_SUCCESS(status);
}

QStringList Regex::capture(const QString& pattern, const QString& text)
{
    const icu::UnicodeString input = toIcu(text);
    auto matcher = matcherFor(pattern, input);
    QStringList groups;
    if (!matcher || !matcher->find())
        return groups;
    // groupCount leaves out the whole match, hence the <=: "(a)(b)" counts 2 and yields three
    // entries.
    for (int32_t i = 0; i <= matcher->groupCount(); ++i) {
        UErrorCode status = U_ZERO_ERROR;
        const icu::UnicodeString group = matcher->group(i, status);
        groups.append(U_SUCCESS(status) ? fromIcu(group) : QString());
    }
    return groups;
}

QStringList Regex::findAll(const QString& pattern, const QString& text)
{
    const icu::UnicodeString input = toIcu(text);
    auto matcher = matcherFor(pattern, input);
    QStringList found;
    // Each find goes on after the previous match: "[0-9]+" in "a12b3" gives "12", then "3".
    while (matcher && matcher->find()) {
        UErrorCode status = U_ZERO_ERROR;
        found.append(fromIcu(matcher->group(status)));
    }
    return found;
}

QString Regex::replaceAll(const QString& pattern, const QString& text, const QString& replacement)
{
    const icu::UnicodeString input = toIcu(text);
    auto matcher = matcherFor(pattern, input);
    if (!matcher)
        return text;
    UErrorCode status = U_ZERO_ERROR;
    // With "(a)=(b)" and "$2=$1", "a=b" becomes "b=a"; a reference to a group the pattern lacks
    // fails and returns the text unchanged.
    const icu::UnicodeString out = matcher->replaceAll(toIcu(replacement), status);
    return U_SUCCESS(status) ? fromIcu(out) : text;
}

} // namespace plat
