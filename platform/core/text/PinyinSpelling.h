#pragma once

#include "platform/core/text/PinyinInitials.h"

#include <QStringView>

#include <string_view>

// Full pinyin and mixed forms for a search: "yinhangcunkuan", "yinhck",
// "yhcunkuan" and "yhck" all spell 银行存款. Each Han character is typed as
// the start of one of its readings (at least its first letter, at most the
// whole syllable, tones left out, ü as v or u); Latin letters and digits
// stand for themselves. From the same Unihan readings as the initials.
namespace Pinyin {

// The toneless readings of a character, separated by blanks ("hang xing");
// empty for a character without one.
std::string_view readings(char32_t character);

// Every letter that occurs in the readings of the text's characters, and
// the Latin letters of the text itself: a typed letter outside them rules the
// text out before any spelling is tried.
LetterSet spellingLetters(QStringView text);

// Whether `typed` (lower-case letters and digits) spells a run of
// consecutive characters anywhere in the text. Nothing typed spells nothing.
bool spells(QStringView text, QStringView typed);

} // namespace Pinyin
