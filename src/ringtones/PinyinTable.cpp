/*
 * Finds a letter by the character's offset from U+4E00, or falls back to its low byte.
 */
#include "ringtones/PinyinTable.h"

namespace {

constexpr char16_t kFirst = 0x4E00;
constexpr char16_t kLast = 0x9FA6;

constexpr char kLetters[] =
#include "../../resources/pinyin-first-letters.inc"
    ;

// The literal's closing zero is not counted.
static_assert(sizeof(kLetters) - 1 == kLast - kFirst + 1, "one letter per character");

} // namespace

QChar PinyinTable::pinyinFirstLetter(QChar c)
{
    const char16_t code = c.unicode();
    if (code >= kFirst && code <= kLast)
        return QLatin1Char(kLetters[code - kFirst]);
    // U+0141 leaves 0x41 and gives "A"; U+0416 leaves 0x16 and gives "#".
    const char16_t low = code & 0xFF;
    // A control code would make an invisible section key.
    if (low < 0x20 || (low >= 0x7F && low < 0xA0))
        return u'#';
    return QChar(low);
}
