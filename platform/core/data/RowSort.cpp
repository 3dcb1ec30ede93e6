#include "platform/core/data/RowSort.h"

#include "platform/core/data/RecordStore.h"

#include "platform/core/text/Collation.h"

#include <algorithm>
#include <bit>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace {

enum class KeyKind { Text, Int, Real };

KeyKind keyKindOf(DataType type)
{
    if (DataTypes::isText(type))
        return KeyKind::Text;
    if (DataTypes::isInteger(type) || DataTypes::isBcd(type) || type == DataType::Currency
        || type == DataType::Boolean)
        return KeyKind::Int;
    return KeyKind::Real;
}

// One digit of a sort key: a bucket number for each row, rows in a lower
// bucket first, rows of one bucket tie on it. The buckets are worked out
// from the row where the digits are packed into words (foldInto), not held
// in an array of their own: at a million rows an array a digit, written
// and read back to be packed, cost more than working the bucket out again.
struct Digit
{
    enum class Source { TextRank, Whole, Real };
    Source source = Source::Whole;
    const Column* column = nullptr;
    quint32 count = 0; // buckets 0 .. count - 1
    // A descending key's digits each in the reverse order of their buckets,
    // which reverses the order of the whole key.
    bool descending = false;
    // TextRank: the bucket of each string of the column's texts.
    std::vector<quint32> rankOf;
    // Whole, Real: the value's ordered bits less low, shifted right by
    // shift; the key's top digit adds 1 (Null is 0), a digit below it keeps
    // 16 bits.
    quint64 low = 0;
    int shift = 0;
    bool top = true;
};

// Sorts items by less, taking the ascending runs they already come in: a
// list answered ordered by key holds a text field as a few long ascending
// runs (one per category and direction for the codes), and merging r runs
// costs n log r comparisons, where a sort that ignores them costs n log n.
template<class Item, class Less> void mergeRuns(std::vector<Item>& items, Less less)
{
    const size_t n = items.size();
    std::vector<size_t> bounds { 0 };
    for (size_t i = 1; i < n; ++i) {
        if (less(items[i], items[i - 1]))
            bounds.push_back(i);
    }
    bounds.push_back(n);
    std::vector<Item> merged(bounds.size() > 2 ? n : 0);
    while (bounds.size() > 2) {
        // Runs side by side merged in pairs; an odd last run is merged with
        // nothing, a copy.
        std::vector<size_t> mergedBounds { 0 };
        for (size_t r = 0; r + 1 < bounds.size(); r += 2) {
            const auto from = qsizetype(bounds[r]);
            const auto middle = qsizetype(bounds[r + 1]);
            const auto to = r + 2 < bounds.size() ? qsizetype(bounds[r + 2]) : middle;
            std::merge(items.begin() + from, items.begin() + middle, items.begin() + middle,
                items.begin() + to, merged.begin() + from, less);
            mergedBounds.push_back(size_t(to));
        }
        items.swap(merged);
        bounds.swap(mergedBounds);
    }
}

// A text's sort key carried as its first eight bytes, one number in their
// order, and its place among the texts ranked: most comparisons end at the
// heads, without reading the keys at random (measured at a million distinct
// codes: the merge 2x faster).
struct KeyHead
{
    quint64 head;
    quint32 index;
};

// The first eight bytes of key (or code units, each below 256) as a number
// in their order; a key holds no zero, so zeros after a short key put it
// first.
template<class Char> quint64 headOf(std::basic_string_view<Char> key)
{
    quint64 head = 0;
    for (size_t i = 0; i < 8; ++i)
        head = head << 8 | (i < key.size() ? quint8(key[i]) : 0);
    return head;
}

// Ranks the texts used (heads[i] that of used[i], key(i) its whole key) in
// their keys' order into rankOf: 1 the first, equal keys one rank. Returns
// the last rank.
template<class Key>
quint32 rankByKeys(
    std::vector<KeyHead>& heads, Key key, const std::vector<quint32>& used, std::vector<quint32>& rankOf)
{
    mergeRuns(heads, [&](const KeyHead& a, const KeyHead& b) {
        return a.head != b.head ? a.head < b.head : key(a.index) < key(b.index);
    });
    quint32 rank = 0;
    for (size_t i = 0; i < heads.size(); ++i) {
        if (i == 0 || heads[i - 1].head != heads[i].head || key(heads[i - 1].index) != key(heads[i].index))
            ++rank;
        rankOf[used[heads[i].index]] = rank;
    }
    return rank;
}

std::u16string_view codeUnitsOf(QStringView text)
{
    return { text.utf16(), size_t(text.size()) };
}

bool isDigitsOnly(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// Whether texts of ASCII digits alone order in locale as they do by their
// code units: each digit one primary weight, 0 to 9 rising, a text before
// the longer ones it begins, as in ICU's root order and its Chinese
// tailoring. Tried on texts that would show a locale that orders digits as
// numbers or tailors them.
bool digitsCollateAsCodeUnits(const QLocale& locale)
{
    static constexpr std::u16string_view ascending[] = { u"", u"0", u"00", u"01", u"1", u"10", u"19", u"2",
        u"3", u"4", u"5", u"6", u"7", u"8", u"9", u"90", u"99" };
    std::string previous;
    for (size_t i = 0; i < std::size(ascending); ++i) {
        std::string key;
        Collation::appendSortKey(
            QStringView(ascending[i].data(), qsizetype(ascending[i].size())), key, locale);
        if (i > 0 && !(previous < key))
            return false;
        previous = std::move(key);
    }
    return true;
}

// Ranks the texts used by collation keys made once a text, all in one
// buffer.
quint32 rankByCollation(const TextPool& texts, const std::vector<quint32>& used, const QLocale& locale,
    std::vector<quint32>& rankOf)
{
    std::vector<KeyHead> heads;
    heads.reserve(used.size());
    std::string keyBytes;
    std::vector<size_t> keyEnds; // key i is keyBytes[keyEnds[i - 1], keyEnds[i]), by place in used
    keyEnds.reserve(used.size());
    // Keys of names and codes run to some 20 or 30 bytes: one allocation
    // instead of one a few keys (a measured fifth of an all-distinct sort).
    keyBytes.reserve(used.size() * 32);
    for (quint32 id : used) {
        const size_t begin = keyBytes.size();
        const size_t length = Collation::appendSortKey(texts[id], keyBytes, locale);
        keyEnds.push_back(keyBytes.size());
        // Taken as each key is made, while it is in the cache.
        heads.push_back({ headOf(std::string_view(keyBytes.data() + begin, length)), quint32(heads.size()) });
    }
    const auto key = [&](quint32 i) {
        const size_t begin = i == 0 ? 0 : keyEnds[i - 1];
        return std::string_view(keyBytes.data() + begin, keyEnds[i] - begin);
    };
    return rankByKeys(heads, key, used, rankOf);
}

// Ranks the texts used by their code units, the texts their own keys; each
// unit below 256, so that a unit is one byte of the head.
quint32 rankByCodeUnits(const TextPool& texts, const std::vector<quint32>& used, std::vector<quint32>& rankOf)
{
    std::vector<KeyHead> heads;
    heads.reserve(used.size());
    for (quint32 id : used)
        heads.push_back({ headOf(codeUnitsOf(texts[id])), quint32(heads.size()) });
    return rankByKeys(
        heads, [&](quint32 i) { return codeUnitsOf(texts[used[i]]); }, used, rankOf);
}

// The rank of each text the rows use, in the program's text order
// without regard to case (Collation), as a digit: Null in bucket 0, texts
// equal so in one bucket. Only the distinct strings are ranked, so a sort
// of many rows over few texts costs little more than a pass over the rows.
// A column of ASCII digits alone (account codes) needs no collation keys,
// which were most of a sort by code.
Digit textDigit(const Column& column, const std::vector<int>& rows, bool descending)
{
    const TextPool& texts = column.texts();
    std::vector<quint32> rankOf(texts.size(), 0);
    std::vector<quint32> used;
    for (int row : rows) {
        const quint32 id = column.textIdAt(row);
        if (!column.isNull(row) && rankOf[id] == 0) {
            rankOf[id] = 1;
            used.push_back(id);
        }
    }
    const QLocale locale = Collation::textLocale();
    const bool digitsOnly
        = std::all_of(used.begin(), used.end(), [&](quint32 id) { return isDigitsOnly(texts[id]); });
    const quint32 rank = digitsOnly && digitsCollateAsCodeUnits(locale)
        ? rankByCodeUnits(texts, used, rankOf)
        : rankByCollation(texts, used, locale, rankOf);
    return { Digit::Source::TextRank, &column, rank + 1, descending, std::move(rankOf) };
}

// A number as an unsigned integer of the same order: whole numbers (a
// decimal field's units share one scale) with the sign bit flipped, reals
// and dates by their bits, negative ones inverted; -0 is 0, as they compare.
quint64 orderedBits(qint64 whole)
{
    return quint64(whole) ^ (quint64(1) << 63);
}

quint64 orderedBits(double real)
{
    const auto bits = std::bit_cast<quint64>(real == 0 ? 0.0 : real);
    return bits >> 63 ? ~bits : bits | (quint64(1) << 63);
}

quint64 orderedBits(const Column& column, bool whole, int row)
{
    if (whole)
        return orderedBits(column.intAt(row));
    return orderedBits(
        column.kind() == Column::Kind::Other ? column.value(row).toDouble() : column.realAt(row));
}

// A number field's values as digits, most significant first. Values within
// a range not much wider than the rows are one digit (a direction, a
// category); a wider range is split into 16-bit digits, so that each digit
// is a counting pass over at most 65,536 buckets. Null is bucket 0 of every
// digit.
std::vector<Digit> numberDigits(
    const RecordStore& store, int field, const std::vector<int>& rows, bool descending)
{
    const Column& column = store.column(field);
    const bool whole = keyKindOf(store.fields()[field].type) == KeyKind::Int;
    quint64 low = ~quint64(0);
    quint64 high = 0;
    for (int row : rows) {
        if (column.isNull(row))
            continue;
        const quint64 value = orderedBits(column, whole, row);
        low = std::min(low, value);
        high = std::max(high, value);
    }
    const quint64 range = high < low ? 0 : high - low;
    const quint64 oneDigit = std::max<quint64>(quint64(rows.size()) * 2, 65536);
    const int lowBits = range < oneDigit ? 0 : (std::bit_width(range) - 1) / 16 * 16;
    std::vector<Digit> digits;
    for (int shift = lowBits; shift >= 0; shift -= 16) {
        Digit& digit = digits.emplace_back();
        digit.source = whole ? Digit::Source::Whole : Digit::Source::Real;
        digit.column = &column;
        digit.count = shift == lowBits ? quint32((range >> lowBits) + 2) : 65536;
        digit.descending = descending;
        digit.low = low;
        digit.shift = shift;
        digit.top = shift == lowBits;
    }
    return digits;
}

// Writes digit's bucket for each row (first), or folds it into the word
// already there as its next lower digit.
void foldInto(const Digit& digit, const std::vector<int>& rows, quint32* word, bool first)
{
    const Column& column = *digit.column;
    const quint32 last = digit.count - 1;
    const auto fold = [&](auto bucketOf) {
        for (size_t i = 0; i < rows.size(); ++i) {
            const int row = rows[i];
            quint32 bucket = column.isNull(row) ? 0 : bucketOf(row);
            if (digit.descending)
                bucket = last - bucket;
            word[i] = first ? bucket : word[i] * digit.count + bucket;
        }
    };
    const auto numberBucket = [&](quint64 bits) {
        const quint64 part = (bits - digit.low) >> digit.shift;
        return digit.top ? quint32(part + 1) : quint32(part & 0xFFFF);
    };
    switch (digit.source) {
    case Digit::Source::TextRank:
        fold([&](int row) { return digit.rankOf[column.textIdAt(row)]; });
        break;
    case Digit::Source::Whole:
        fold([&](int row) { return numberBucket(orderedBits(column.intAt(row))); });
        break;
    case Digit::Source::Real:
        fold([&](int row) { return numberBucket(orderedBits(column, false, row)); });
        break;
    }
}

// Orders items by bits [32, 32 + keyBits) of each, items of equal bits kept
// in their order: least significant digit first counting passes of up to 11
// bits. The result is in items; scratch holds as many. Items that come in
// order already (the rows of a list answered in the order asked for, cut
// into buckets) are left as they are, found by a read that stops at the
// first item out of order (measured, a million rows of a chart by direction
// and code: 3.6 ms of bucket sorts gone).
void sortByLowDigits(quint64* items, quint64* scratch, size_t n, int keyBits, std::vector<quint32>& counts)
{
    constexpr int maxDigitBits = 11;
    const int passes = (keyBits + maxDigitBits - 1) / maxDigitBits;
    if (passes == 0
        || std::is_sorted(items, items + n, [](quint64 a, quint64 b) { return a >> 32 < b >> 32; }))
        return;
    const int digitBits = (keyBits + passes - 1) / passes;
    const size_t buckets = size_t(1) << digitBits;
    const quint64 mask = buckets - 1;
    // Every pass's counts from one read.
    counts.assign(buckets * size_t(passes), 0);
    for (size_t i = 0; i < n; ++i) {
        for (int p = 0; p < passes; ++p)
            ++counts[size_t(p) * buckets + ((items[i] >> (32 + p * digitBits)) & mask)];
    }
    quint64* from = items;
    quint64* to = scratch;
    for (int p = 0; p < passes; ++p) {
        quint32* const starts = counts.data() + size_t(p) * buckets;
        // A digit that is the same in every item moves nothing.
        if (std::count(starts, starts + buckets, quint32(n)) == 1)
            continue;
        quint32 sum = 0;
        for (size_t b = 0; b < buckets; ++b)
            sum += std::exchange(starts[b], sum);
        const int shift = 32 + p * digitBits;
        for (size_t i = 0; i < n; ++i)
            to[starts[(from[i] >> shift) & mask]++] = from[i];
        std::swap(from, to);
    }
    if (from != items)
        std::copy(from, from + n, items);
}

// Orders carried by keys (keys[j] that of carried[j], keyBits wide), equal
// keys kept in their order. A first counting pass by the keys' top bits
// splits them into buckets of about 2,000 (16 KB of keys with what they
// carry, inside the first-level cache), each then sorted by the remaining
// bits there (sortByLowDigits). Counting passes over the whole array would
// each scatter across memory far outside the caches (measured on their own,
// a million items: 3.4 ms against 12.6 ms over 166,667 keys, 5.7 against
// 19.2 ms all distinct; at 100,000 items 0.4 against 0.45 and 0.6 against
// 1.3 ms). Keys narrow enough for one pass are sorted by the first pass
// alone.
void sortByKeys(std::vector<int>& carried, const quint32* keys, int keyBits)
{
    const size_t n = carried.size();
    constexpr int bucketBits = 11;
    const int topBits
        = keyBits <= bucketBits ? keyBits : std::clamp(int(std::bit_width(n)) - bucketBits, 0, keyBits);
    const int lowBits = keyBits - topBits;
    // A key may be all 32 bits wide, with no top bits taken when there are
    // few items: shifted as 64 bits.
    const auto top = [lowBits](quint32 key) { return size_t(quint64(key) >> lowBits); };
    std::vector<quint32> starts((size_t(1) << topBits) + 1, 0);
    for (size_t j = 0; j < n; ++j)
        ++starts[top(keys[j]) + 1];
    for (size_t b = 1; b < starts.size(); ++b)
        starts[b] += starts[b - 1];
    std::vector<quint32> next(starts.begin(), starts.end() - 1);
    if (lowBits == 0) {
        std::vector<int> sorted(n);
        for (size_t j = 0; j < n; ++j)
            sorted[next[keys[j]]++] = carried[j];
        carried.swap(sorted);
        return;
    }
    // Not zeroed first (8 MB at a million rows): the split writes every
    // place.
    const auto items = std::make_unique_for_overwrite<quint64[]>(n);
    for (size_t j = 0; j < n; ++j)
        items[next[top(keys[j])]++] = quint64(keys[j]) << 32 | quint32(carried[j]);
    size_t largest = 0;
    for (size_t b = 0; b + 1 < starts.size(); ++b)
        largest = std::max<size_t>(largest, starts[b + 1] - starts[b]);
    std::vector<quint64> scratch(largest);
    std::vector<quint32> counts;
    for (size_t b = 0; b + 1 < starts.size(); ++b) {
        sortByLowDigits(items.get() + starts[b], scratch.data(), starts[b + 1] - starts[b], lowBits, counts);
        // Taken out while the bucket is in the cache, not in a pass of its
        // own over all items (0.5 ms at a million).
        for (size_t j = starts[b]; j < starts[b + 1]; ++j)
            carried[j] = int(quint32(items[j]));
    }
}

// Digits packed into one 32-bit word, the first most significant.
struct Word
{
    std::vector<Digit> digits;
    quint64 count = 1;

    int bits() const { return std::bit_width(count - 1); }
    // The word of each row, its digits folded in one pass each. Not zeroed
    // first: the first digit writes every place.
    std::unique_ptr<quint32[]> values(const std::vector<int>& rows) const
    {
        auto value = std::make_unique_for_overwrite<quint32[]>(rows.size());
        for (size_t d = 0; d < digits.size(); ++d)
            foldInto(digits[d], rows, value.get(), d == 0);
        return value;
    }
};

} // namespace

// Every key becomes one or more digits (a bucket number for each row); the
// digits are packed into 32-bit words, most significant first, and the rows
// are sorted by each word, the last word first, with a stable radix sort:
// linear in the rows for every key, where a comparison sort grows as
// n log n.
void sortRows(const RecordStore& store, std::vector<int>& rows, const std::vector<RecordView::SortKey>& keys)
{
    const size_t n = rows.size();
    std::vector<Word> words;
    const auto pack = [&](Digit&& digit) {
        if (digit.count <= 1)
            return;
        if (words.empty() || digit.count > (quint64(1) << 32) / words.back().count)
            words.emplace_back();
        words.back().count *= digit.count;
        words.back().digits.push_back(std::move(digit));
    };
    for (const RecordView::SortKey& key : keys) {
        std::vector<Digit> keyDigits;
        if (keyKindOf(store.fields()[key.field].type) == KeyKind::Text)
            keyDigits.push_back(textDigit(store.column(key.field), rows, key.descending));
        else
            keyDigits = numberDigits(store, key.field, rows, key.descending);
        for (Digit& digit : keyDigits)
            pack(std::move(digit));
    }
    if (words.empty())
        return; // every row ties
    if (words.size() == 1) {
        sortByKeys(rows, words.front().values(rows).get(), words.front().bits());
        return;
    }
    // The last word first, each sort keeping the order of the one before
    // among ties; what is sorted are positions in rows, for looking up the
    // next word's keys.
    std::vector<int> positions(n);
    for (size_t i = 0; i < n; ++i)
        positions[i] = int(i);
    for (auto word = words.rbegin(); word != words.rend(); ++word) {
        std::unique_ptr<quint32[]> value = word->values(rows);
        if (word != words.rbegin()) {
            auto looked = std::make_unique_for_overwrite<quint32[]>(n);
            for (size_t j = 0; j < n; ++j)
                looked[j] = value[size_t(positions[j])];
            value.swap(looked);
        }
        sortByKeys(positions, value.get(), word->bits());
    }
    std::vector<int> sorted(n);
    for (size_t i = 0; i < n; ++i)
        sorted[i] = rows[size_t(positions[i])];
    rows.swap(sorted);
}

int compareForSort(const RecordStore& store, const std::vector<RecordView::SortKey>& keys, int a, int b)
{
    for (const RecordView::SortKey& key : keys) {
        const Column& column = store.column(key.field);
        int c = 0;
        if (column.isNull(a) || column.isNull(b)) {
            c = int(column.isNull(b)) - int(column.isNull(a));
        } else {
            switch (keyKindOf(store.fields()[key.field].type)) {
            case KeyKind::Text: {
                std::string x;
                std::string y;
                Collation::appendSortKey(column.textAt(a), x);
                Collation::appendSortKey(column.textAt(b), y);
                c = x < y ? -1 : (y < x ? 1 : 0);
                break;
            }
            case KeyKind::Int:
                c = column.intAt(a) < column.intAt(b) ? -1 : (column.intAt(b) < column.intAt(a) ? 1 : 0);
                break;
            case KeyKind::Real: {
                const auto real = [&](int row) {
                    return column.kind() == Column::Kind::Other ? column.value(row).toDouble()
                                                                : column.realAt(row);
                };
                c = real(a) < real(b) ? -1 : (real(b) < real(a) ? 1 : 0);
                break;
            }
            }
        }
        if (c != 0)
            return key.descending ? -c : c;
    }
    return 0;
}
