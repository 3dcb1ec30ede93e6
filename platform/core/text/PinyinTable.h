#pragma once

#include <QtGlobal>

// The generated tables behind Pinyin::initials and Pinyin::readings (see
// make_pinyin_table.py): a palette of initial sets and, per character, the
// index of its set; the same for the texts of its readings.
namespace PinyinTable {

struct Beyond
{
    char32_t code;
    quint16 set;
};

extern const quint32 kPalette[];
extern const int kPaletteSize;
extern const char32_t kBmpFirst;
extern const char32_t kBmpLast;
// Indexes into kPalette for kBmpFirst..kBmpLast.
extern const quint16 kBmp[];
// The characters outside that range, ordered by code.
extern const Beyond kBeyond[];
extern const int kBeyondSize;

// The toneless readings: kReadingText holds NUL-ended texts of readings
// separated by blanks ("hang xing"), text i at kReadingAt[i], text 0 empty;
// kBmpReadings and kBeyondReadings give each character's text as kBmp and
// kBeyond give its initials.
extern const char kReadingText[];
extern const quint32 kReadingAt[];
extern const quint16 kBmpReadings[];
extern const Beyond kBeyondReadings[];
extern const int kBeyondReadingsSize;

} // namespace PinyinTable
