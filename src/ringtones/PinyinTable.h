#pragma once

#include <QChar>

// First letters of the pinyin of Chinese characters, from a table generated
// once with ICU (resources/pinyin-first-letters.inc).
class PinyinTable
{
public:
    PinyinTable() = delete;

    // For U+4E00..U+9FA6 the lower-case first letter of the character's
    // pinyin ("#" for the few without a reading); any other character gives
    // its low byte as a Latin-1 character, "#" where that is a control code.
    static QChar pinyinFirstLetter(QChar c);
};
