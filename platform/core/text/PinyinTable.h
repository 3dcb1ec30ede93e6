#pragma once

#include <QtGlobal>

// The generated table behind Pinyin::initials (see make_pinyin_table.py):
// a palette of initial sets and, per character, the index of its set.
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

} // namespace PinyinTable
