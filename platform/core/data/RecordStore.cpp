/*
 * Keeps the rows of a record set by column and gives ordered, filtered views of them. A Column
 * turns appended values into plain numbers, text ids or Variants and rebuilds a Variant on
 * reading; its texts lie end to end in a TextPool. RecordStore adds a live flag per row and builds
 * hash indexes over key fields, which stay valid until appendGeneration changes. A RecordView
 * lists store rows by number: rebuild fills the list, markDead only flags a position, and compact
 * later closes the gaps. The lookup tables of a view are built on first use, and an empty vector
 * means not built.
 */
#include "platform/core/data/RecordStore.h"

#include "platform/core/data/FilterExpression.h"

#include <QHash>

#include <algorithm>
#include <bit>
#include <cstring>

Column::Column(const FieldDef& field)
{
    if (DataTypes::isInteger(field.type))
        m_kind = Kind::Int;
    else if (field.type == DataType::Boolean)
        m_kind = Kind::Bool;
    else if (DataTypes::isBcd(field.type) || field.type == DataType::Currency)
        m_kind = Kind::Decimal;
    else if (DataTypes::isFloat(field.type))
        m_kind = Kind::Real;
    else if (DataTypes::isDate(field.type))
        m_kind = Kind::Date;
    else if (DataTypes::isText(field.type))
        m_kind = Kind::Text;
    else
        m_kind = Kind::Other;
    // The scale is fixed for the whole column, so the integers in m_ints share one unit: in a
    // Currency column 12.5 is held as 125000.
    m_scale = field.type == DataType::Currency ? 4 : field.numericScale;
}

// Counts the vector that holds this kind's values, not m_nulls: append adds no flag for a value
// that is not null, so m_nulls may be shorter than the column.
qsizetype Column::rows() const
{
    switch (m_kind) {
    case Kind::Int:
    case Kind::Bool:
    case Kind::Decimal:
        return qsizetype(m_ints.size());
    case Kind::Real:
    case Kind::Date:
        return qsizetype(m_reals.size());
    case Kind::Text:
        return qsizetype(m_textIds.size());
    case Kind::Other:
        break;
    }
    return qsizetype(m_others.size());
}

void Column::reserve(qsizetype rows)
{
    switch (m_kind) {
    case Kind::Int:
    case Kind::Bool:
    case Kind::Decimal:
        m_ints.reserve(size_t(rows));
        break;
    case Kind::Real:
    case Kind::Date:
        m_reals.reserve(size_t(rows));
        break;
    case Kind::Text:
        m_textIds.reserve(size_t(rows));
        break;
    case Kind::Other:
        m_others.reserve(size_t(rows));
        break;
    }
}

void Column::appendNull()
{
    // The flags are first filled up to the present row count, before the value vector grows,
    // because rows() reads that vector. After three values without a Null, the flags become 0, 0,
    // 0, 1.
    m_nulls.resize(size_t(rows()), 0);
    m_nulls.push_back(1);
    // A filler value goes in as well, so that a row number indexes the value vector directly.
    // Readers must tell the filler from a real 0 by the null flag.
    switch (m_kind) {
    case Kind::Int:
    case Kind::Bool:
    case Kind::Decimal:
        m_ints.push_back(0);
        break;
    case Kind::Real:
    case Kind::Date:
        m_reals.push_back(0);
        break;
    case Kind::Text:
        m_textIds.push_back(0);
        break;
    case Kind::Other:
        m_others.push_back(Variant::null());
        break;
    }
}

// room and added are inline here, where add and addUtf8 use them: out of
// line, each text paid a call through the shared library's table.
inline char16_t* TextPool::room(size_t n)
{
    // Growing to at least double keeps the copying cost per character constant on average. It also
    // moves the characters, so a view into the pool does not outlive a call that grows it. m_used
    // stays as it is: the caller advances it after writing.
    if (m_capacity - m_used < n) {
        m_capacity = std::max(m_used + n, 2 * m_capacity);
        auto grown = std::make_unique_for_overwrite<char16_t[]>(m_capacity);
        std::copy_n(m_chars.get(), m_used, grown.get());
        m_chars = std::move(grown);
    }
    return m_chars.get() + m_used;
}

inline quint32 TextPool::added()
{
    // A string is known by its index in m_ends, which holds where it stops; it starts where the
    // string before it stops. So m_used must already be moved past the new text here.
    m_ends.push_back(qsizetype(m_used));
    return quint32(m_ends.size() - 1);
}

quint32 TextPool::add(QStringView text)
{
    // Only a null text shares id 0. An empty text that is not null gets an entry of its own, of
    // length zero, so the two stay distinct.
    if (text.isNull())
        return 0;
    std::copy_n(text.utf16(), text.size(), room(size_t(text.size())));
    m_used += size_t(text.size());
    return added();
}

namespace {

// UTF-16 of well-formed UTF-8, written from out on (at most one code unit a
// byte); returns the end. Nothing here checks the bytes: runs of ASCII go
// eight bytes at a time, other characters by their lead byte alone.
char16_t* decodeWellFormedUtf8(const unsigned char* p, const unsigned char* end, char16_t* out)
{
    while (p < end) {
        for (quint64 w = 0; end - p >= 8; p += 8, out += 8) {
            std::memcpy(&w, p, sizeof w);
            // A set top bit in one of the eight bytes means a character outside ASCII. The block
            // is then left unconsumed, and the code below takes it character by character.
            if ((w & 0x8080808080808080ULL) != 0)
                break;
            for (int k = 0; k < 8; ++k)
                out[k] = char16_t(p[k]);
        }
        // A run of three-byte characters (CJK names) without going back to
        // the ASCII test for each.
        for (; p < end && (*p & 0xF0) == 0xE0; p += 3)
            *out++ = char16_t(((p[0] & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F));
        // The run above may have used up the input, and the next line would then read past it.
        if (p == end)
            break;
        const char32_t c = *p;
        if (c < 0x80) {
            *out++ = char16_t(c);
            p += 1;
        } else if (c < 0xE0) {
            *out++ = char16_t(((c & 0x1F) << 6) | (p[1] & 0x3F));
            p += 2;
        } else { // four bytes: three-byte characters are all taken above
            // For U+1F600 the high half is 0xD7C0 + 0x7D = 0xD83D and the low half 0xDC00 + 0x200
            // = 0xDE00. 0xD7C0 is 0xD800 less 0x40, which takes off the 0x10000 in the same
            // addition.
            const char32_t cp
                = ((c & 0x07) << 18) | ((p[1] & 0x3F) << 12) | ((p[2] & 0x3F) << 6) | (p[3] & 0x3F);
            *out++ = char16_t(0xD7C0 + (cp >> 10)); // the high surrogate of cp - 0x10000
            *out++ = char16_t(0xDC00 | (cp & 0x3FF));
            p += 4;
        }
    }
    return out;
}

} // namespace

quint32 TextPool::addUtf8(QByteArrayView utf8)
{
    if (utf8.isNull())
        return 0;
    // Well-formed input is the caller's duty: the decoder takes a character's length from its lead
    // byte, and Q_ASSERT checks nothing in a release build.
    Q_ASSERT(utf8.isValidUtf8());
    // A leading byte order mark is dropped, as QString::fromUtf8 drops it.
    if (utf8.size() >= 3 && std::memcmp(utf8.data(), "\xEF\xBB\xBF", 3) == 0)
        utf8 = utf8.sliced(3);
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    // Room is asked for one unit a byte, the worst case, which is pure ASCII. m_used is then set
    // from the real end, so what was not needed goes to the next text.
    const char16_t* const end = decodeWellFormedUtf8(p, p + utf8.size(), room(size_t(utf8.size())));
    m_used = size_t(end - m_chars.get());
    return added();
}

void Column::appendText(QStringView value)
{
    m_textIds.push_back(internText(value));
}

// Gives the id of an equal string when the table finds one, else adds the text. The table is open
// addressed with linear probing, and 0 marks a free slot. Two equal ids mean equal text, but two
// different ids do not prove different text, as some strings are added without a lookup.
quint32 Column::internText(QStringView value)
{
    if (value.isNull())
        return 0; // the null string the pool starts with
    if (!m_repeats.adds()) {
        // A key field's value: its own string, the table left alone.
        m_repeats.looked(false, qHash(value), m_slotted);
        const quint32 id = m_texts.add(value);
        // Counts the string as dealt with though it has no slot, so the catch-up loop below passes
        // over it and a later lookup will not find it.
        m_textsInSlots = m_texts.size();
        return id;
    }
    // Room for the strings added since the last lookup and the new one at
    // under half full, so that probes stay short.
    if ((m_slotted + (m_texts.size() - m_textsInSlots) + 1) * 2 > m_textSlots.size()) {
        std::vector<quint32> old(std::bit_ceil(std::max<size_t>((m_slotted + 1) * 4, 64)), 0);
        old.swap(m_textSlots);
        const size_t mask = m_textSlots.size() - 1;
        for (quint32 id : old) {
            if (id == 0)
                continue;
            // The table holds ids only, so the hash is worked out again from the pooled text. Its
            // size is a power of two, which lets the mask stand in for a remainder.
            size_t slot = size_t(qHash(m_texts[id])) & mask;
            while (m_textSlots[slot] != 0)
                slot = (slot + 1) & mask;
            m_textSlots[slot] = id;
        }
    }
    const size_t mask = m_textSlots.size() - 1;
    // Takes in strings that reached the pool without a lookup. They are not compared with those
    // already there, so equal strings may each hold a slot; a lookup returns the first it meets.
    for (; m_textsInSlots < m_texts.size(); ++m_textsInSlots, ++m_slotted) {
        size_t slot = size_t(qHash(m_texts[m_textsInSlots])) & mask;
        while (m_textSlots[slot] != 0)
            slot = (slot + 1) & mask;
        m_textSlots[slot] = quint32(m_textsInSlots);
    }
    const size_t hash = qHash(value);
    size_t slot = hash & mask;
    for (; m_textSlots[slot] != 0; slot = (slot + 1) & mask) {
        // Never the null string, which stays out of the table: an empty
        // string found here is not null, as value is not.
        if (m_texts[m_textSlots[slot]] == value) {
            m_repeats.looked(true, hash, m_slotted);
            return m_textSlots[slot];
        }
    }
    m_repeats.looked(false, hash, m_slotted);
    const quint32 id = m_texts.add(value);
    // The probe stopped at this free slot, so the new id belongs here. Moving m_textsInSlots past
    // it keeps the catch-up loop from entering it a second time.
    m_textSlots[slot] = id;
    ++m_slotted;
    m_textsInSlots = m_texts.size();
    return id;
}

void Column::append(const Variant& value)
{
    if (value.isNullOrEmpty()) {
        appendNull();
        return;
    }
    switch (m_kind) {
    case Kind::Int:
        appendInt(value.toInt());
        break;
    case Kind::Bool:
        appendInt(value.toBool() ? 1 : 0);
        break;
    case Kind::Decimal:
        // Brought to the column's scale before the units are taken, since value() reads them back
        // with that scale: at scale 2, 3.5 is stored as 350.
        appendInt(value.toDecimal().rescaled(m_scale).units());
        break;
    case Kind::Real:
        appendReal(value.toDouble());
        break;
    case Kind::Date:
        appendReal(value.toOleDate());
        break;
    case Kind::Text:
        appendText(value.toString());
        break;
    case Kind::Other:
        m_others.push_back(value);
        break;
    }
}

Variant Column::value(qsizetype row) const
{
    // Tested before the value is read, or a Null row would come back as 0, False or an empty text.
    if (isNull(row))
        return Variant::null();
    switch (m_kind) {
    case Kind::Int:
        return Variant(m_ints[size_t(row)]);
    case Kind::Bool:
        return Variant(m_ints[size_t(row)] != 0);
    case Kind::Decimal:
        return Variant(Decimal(m_ints[size_t(row)], m_scale));
    case Kind::Real:
        return Variant(m_reals[size_t(row)]);
    case Kind::Date:
        return Variant::fromOleDate(m_reals[size_t(row)]);
    case Kind::Text:
        // toString copies the characters, so the Variant does not depend on the pool, whose buffer
        // may move.
        return Variant(m_texts[m_textIds[size_t(row)]].toString());
    case Kind::Other:
        break;
    }
    return m_others[size_t(row)];
}

bool Column::sameAs(qsizetype row, const Variant& key, Qt::CaseSensitivity cs) const
{
    if (key.isNullOrEmpty())
        return isNull(row);
    // A Null row holds 0 as its number and string 0 as its text, so the null
    // flag is read only when the value read is that one: on a large record
    // set each flag read is a cache miss of its own.
    if (m_kind == Kind::Int && key.type() == Variant::Type::Int) {
        const qint64 wanted = key.toInt();
        // A stored 5 cannot be a Null's filler, so a match on 5 needs no flag; a match on 0 does.
        return m_ints[size_t(row)] == wanted && (wanted != 0 || !isNull(row));
    }
    if (m_kind == Kind::Text && key.isString()) {
        const quint32 id = m_textIds[size_t(row)];
        // Id 0 alone proves nothing: a null text passed to appendText also gets it, without a null
        // flag, and then compares as an empty text.
        if (id == 0 && isNull(row))
            return false;
        // The same text exactly first: the usual case when a key is there,
        // and much cheaper than comparing case-folded.
        const QStringView stored = m_texts[id];
        const QStringView wanted = key.textView();
        return stored == wanted || (cs == Qt::CaseInsensitive && stored.compare(wanted, cs) == 0);
    }
    if (isNull(row))
        return false;
    // Other pairs of column kind and key type, such as a number column with a text key, are left
    // to Variant's own comparison.
    const Variant v = value(row);
    return cs == Qt::CaseSensitive ? v == key : v.sameIgnoringCase(key);
}

RecordStore::RecordStore(QList<FieldDef> fieldList) : fields(std::move(fieldList)), stride(int(fields.size()))
{
    for (FieldDef& f : fields) {
        // Set before the column is made from the field, so that the field list and the column
        // agree on the scale.
        if (f.type == DataType::Currency)
            f.numericScale = 4; // currency is fixed at four decimals
        columns.emplace_back(f);
    }
}

void RecordStore::addRows(qsizetype count)
{
    // Adds only live flags. The values go in through the columns, and appendGeneration is not
    // changed here, though keyIndex relies on it to notice new rows.
    alive.resize(alive.size() + size_t(count), 1);
    liveCount += count;
}

RecordStore::~RecordStore() = default;

namespace {

size_t mix(size_t h, size_t v)
{
    // The result depends on the order of the calls, so the key fields must be combined in the same
    // order when building and when looking up.
    return h ^ (v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2));
}

size_t hashDouble(double d)
{
    if (d == 0)
        d = 0; // -0 and +0 are equal values
    quint64 bits = 0;
    std::memcpy(&bits, &d, sizeof bits);
    // Small whole numbers as doubles have only zeros in their low bits. The shifts and the
    // multiplication bring the high bits down, where they can affect a slot number.
    bits ^= bits >> 33;
    bits *= 0xff51afd7ed558ccdULL;
    bits ^= bits >> 33;
    return size_t(bits);
}

// Texts that differ only in case must hash alike, as an index built without regard to case depends
// on it: "Ab" and "aB" both hash as a, b. The ASCII branch gives the same folding without a
// Unicode lookup.
size_t hashFolded(QStringView text)
{
    size_t h = 0xcbf29ce484222325ULL;
    const char16_t* p = text.utf16();
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        char32_t c = p[i];
        if (c < 128) {
            if (c >= 'A' && c <= 'Z')
                c += 'a' - 'A';
        } else {
            // A surrogate pair is joined first, because case folding is defined for the whole
            // character and not for its halves.
            if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(p[i + 1])) {
                c = QChar::surrogateToUcs4(char16_t(c), p[i + 1]);
                ++i;
            }
            c = QChar::toCaseFolded(c);
        }
        h = (h ^ c) * 0x100000001b3ULL;
    }
    return h;
}

size_t hashText(QStringView text, Qt::CaseSensitivity cs)
{
    return cs == Qt::CaseSensitive ? size_t(qHash(text)) : hashFolded(text);
}

} // namespace

size_t hashValue(const Variant& value, Qt::CaseSensitivity cs)
{
    switch (value.type()) {
    case Variant::Type::Empty:
    case Variant::Type::Null:
        return 0x51ed27;
    case Variant::Type::Bool:
        return value.toBool() ? 2 : 1;
    case Variant::Type::String:
        return hashText(value.textView(), cs);
    case Variant::Type::Array: {
        size_t h = 0xa77a;
        for (qsizetype i = 0; i < value.count(); ++i)
            h = mix(h, hashValue(value.at(i), cs));
        return h;
    }
    default:
        // Numbers of different types go through double, so 5 and 5.00 hash alike. Integers beyond
        // 2^53 may share a hash, so an equal hash still calls for comparing the values.
        return hashDouble(value.isDate() ? value.toOleDate() : value.toDouble());
    }
}

size_t keyIndexHash(size_t combined)
{
    // Spreads each input bit over the whole word, since the index uses the low bits as the slot
    // and the high 32 bits as a tag.
    quint64 h = combined;
    h = (h ^ (h >> 33)) * 0xff51afd7ed558ccdULL;
    h = (h ^ (h >> 33)) * 0xc4ceb9fe1a85ec53ULL;
    return size_t(h ^ (h >> 33));
}

// Returns the index for these fields in this order, building it if there is none for the current
// appendGeneration. Deleted rows are indexed too, so a deletion costs no rebuild but the reader
// must check alive. The reference holds until a later call drops indexes of an older generation.
const RecordStore::KeyIndex& RecordStore::keyIndex(const std::vector<int>& keyFields, Qt::CaseSensitivity cs)
{
    for (const auto& index : m_indexes) {
        if (index->fields == keyFields && index->cs == cs && index->appendGeneration == appendGeneration)
            return *index;
    }
    std::erase_if(m_indexes, [&](const auto& index) { return index->appendGeneration != appendGeneration; });
    auto index = std::make_unique<KeyIndex>();
    index->fields = keyFields;
    index->cs = cs;
    index->appendGeneration = appendGeneration;
    const qsizetype rows = rowCount();
    // At least twice as many slots as rows, so a probe always reaches a free one: 100 rows give
    // 256 slots and mask 255, and an empty store gives 16.
    const size_t buckets = std::bit_ceil(size_t(std::max<qsizetype>(rows * 2, 16)));
    index->mask = buckets - 1;
    index->entries.assign(buckets, KeyIndex::Slot());
    // Each key field's hash for every row, as hashValue gives it for the
    // row's value: a text field hashes each distinct string once.
    std::vector<size_t> hashes(size_t(rows), 0);
    // The fields are combined starting from 0, while hashValue starts an array from another seed,
    // so the hash of an array key is not the one stored here.
    for (int f : keyFields) {
        const Column& column = columns[size_t(f)];
        std::vector<size_t> textHashes;
        if (column.kind() == Column::Kind::Text) {
            const TextPool& texts = column.texts();
            textHashes.resize(texts.size());
            for (size_t id = 0; id < texts.size(); ++id)
                textHashes[id] = hashText(texts[id], cs);
        }
        for (qsizetype row = 0; row < rows; ++row) {
            size_t h = 0;
            // Each branch must give what hashValue gives for the same value. Integers and texts
            // merely get there without making a Variant for each row.
            if (column.isNull(row))
                h = hashValue(Variant::null(), cs);
            else if (column.kind() == Column::Kind::Text)
                h = textHashes[column.textIdAt(row)];
            else if (column.kind() == Column::Kind::Int)
                h = hashDouble(double(column.intAt(row)));
            else
                h = hashValue(column.value(row), cs);
            hashes[size_t(row)] = mix(hashes[size_t(row)], h);
        }
    }
    // Inserted from the first row up, so that the rows of one key come in
    // store order along their probe.
    for (qsizetype row = 0; row < rows; ++row) {
        const size_t h = keyIndexHash(hashes[size_t(row)]);
        size_t slot = h & index->mask;
        while (index->entries[slot].row >= 0)
            slot = (slot + 1) & index->mask;
        // The tag lets a reader pass over most other keys without touching the columns. A negative
        // row marks a free slot.
        index->entries[slot] = { quint32(h >> 32), int(row) };
    }
    m_indexes.push_back(std::move(index));
    return *m_indexes.back();
}

// The first search on a set of fields gets nullptr and is only noted, so the caller has to manage
// without an index. A second one, with the same case rule and no append between, builds it; a
// single search thus never pays for one.
const RecordStore::KeyIndex* RecordStore::keyIndexOnRepeat(
    const std::vector<int>& keyFields, Qt::CaseSensitivity cs)
{
    for (const auto& index : m_indexes) {
        if (index->fields == keyFields && index->cs == cs && index->appendGeneration == appendGeneration)
            return index.get();
    }
    std::erase_if(m_scanned, [&](const Scanned& s) { return s.appendGeneration != appendGeneration; });
    for (const Scanned& s : m_scanned) {
        if (s.fields == keyFields && s.cs == cs)
            return &keyIndex(keyFields, cs);
    }
    m_scanned.push_back({ keyFields, cs, appendGeneration });
    return nullptr;
}

// RecordView

void RecordView::ensureLinks()
{
    if (!m_next.empty())
        return;
    const size_t n = order.size();
    dead.assign(n, 0);
    m_next.resize(n + 1);
    m_prev.resize(n + 1);
    // A slot that points to itself is live. There is one slot more than rows: the last of m_next
    // stands for the end and the first of m_prev for the start, and neither is ever marked dead.
    for (size_t i = 0; i <= n; ++i) {
        m_next[i] = int(i);
        m_prev[i] = int(i);
    }
}

// The first live position at or after p, or the row count if there is none. With positions 1 and 2
// dead, a call for 1 follows 1, 2, 3 and returns 3.
qsizetype RecordView::nextLive(qsizetype p)
{
    const qsizetype n = qsizetype(order.size());
    p = std::clamp<qsizetype>(p, 0, n);
    if (deadCount == 0)
        return p;
    int root = int(p);
    while (m_next[size_t(root)] != root)
        root = m_next[size_t(root)];
    // Points each slot passed straight at the result, so long runs of dead rows are not walked
    // step by step again.
    for (int i = int(p); m_next[size_t(i)] != root;) {
        const int following = m_next[size_t(i)];
        m_next[size_t(i)] = root;
        i = following;
    }
    return root;
}

qsizetype RecordView::prevLive(qsizetype p)
{
    const qsizetype n = qsizetype(order.size());
    p = std::clamp<qsizetype>(p, -1, n - 1);
    if (deadCount == 0)
        return p;
    // Slot j stands for position j - 1; slot 0 is the start sentinel.
    const int start = int(p + 1);
    // With positions 1 and 2 dead, a call for 2 starts at slot 3, goes through 2 to 1 and returns
    // position 0. Reaching slot 0 gives -1, before the first row.
    int root = start;
    while (m_prev[size_t(root)] != root)
        root = m_prev[size_t(root)];
    for (int i = start; m_prev[size_t(i)] != root;) {
        const int preceding = m_prev[size_t(i)];
        m_prev[size_t(i)] = root;
        i = preceding;
    }
    return root - 1;
}

// How many live rows come before p, which must lie from 0 to the row count. With positions 1 and 2
// dead, rank(3) is 3 - 2 = 1.
qsizetype RecordView::rank(qsizetype p)
{
    if (deadCount == 0)
        return p;
    const size_t n = order.size();
    if (m_fenwick.empty()) {
        m_fenwick.assign(n + 1, 0);
        for (size_t i = 1; i <= n; ++i) {
            m_fenwick[i] += dead[i - 1];
            // i & (~i + 1) is the lowest set bit of i: for 6 it is 2, so the parent is 8. Handing
            // each finished sum to its parent builds the tree in one linear pass.
            const size_t parent = i + (i & (~i + 1));
            if (parent <= n)
                m_fenwick[parent] += m_fenwick[i];
        }
    }
    qsizetype deadBefore = 0;
    for (size_t i = size_t(p); i > 0; i -= i & (~i + 1))
        deadBefore += m_fenwick[i];
    return p - deadBefore;
}

// Takes a position in order, not a store row, and it must not be dead already or it would be
// counted twice. The order is left alone, so other positions stay good until compact.
void RecordView::markDead(qsizetype p)
{
    ensureLinks();
    dead[size_t(p)] = 1;
    ++deadCount;
    m_next[size_t(p)] = int(p + 1);
    m_prev[size_t(p + 1)] = int(p);
    if (!m_fenwick.empty()) {
        for (size_t i = size_t(p) + 1; i < m_fenwick.size(); i += i & (~i + 1))
            ++m_fenwick[i];
    }
    m_positionOf.clear();
}

void RecordView::compact()
{
    if (deadCount == 0)
        return;
    const qsizetype n = qsizetype(order.size());
    qsizetype out = 0;
    // -1 stays before the first row; -2 means the current position has not been met yet.
    qsizetype newPos = pos < 0 ? -1 : -2;
    for (qsizetype i = 0; i < n; ++i) {
        // Tested before the dead flag, so a dead current row hands over to the next live one. With
        // position 1 of four dead, pos 1 stays 1 and now names the row that was at 2, while pos 2
        // becomes 1.
        if (i == pos)
            newPos = out;
        if (!dead[size_t(i)])
            order[size_t(out++)] = order[size_t(i)];
    }
    if (newPos == -2)
        newPos = out; // was at EOF
    order.resize(size_t(out));
    pos = newPos;
    deadCount = 0;
    dead.clear();
    m_next.clear();
    m_prev.clear();
    m_fenwick.clear();
    m_positionOf.clear();
}

qsizetype RecordView::positionOf(int row)
{
    // Positions are renumbered here if rows were marked dead, so positions a caller took earlier
    // may no longer hold.
    compact();
    if (m_positionOf.empty()) {
        int maxRow = -1;
        for (int r : order)
            maxRow = std::max(maxRow, r);
        // One entry beyond the highest row keeps the table from being empty even for an empty
        // view, as empty means not built. For the order 4, 2 it has six entries: 0 at row 4, 1 at
        // row 2 and -1 elsewhere.
        m_positionOf.assign(size_t(maxRow + 2), -1);
        for (size_t i = 0; i < order.size(); ++i)
            m_positionOf[size_t(order[i])] = int(i);
    }
    if (row < 0 || size_t(row) >= m_positionOf.size())
        return -1;
    return m_positionOf[size_t(row)];
}

void RecordView::rebuild(const RecordStore& store)
{
    order.clear();
    order.reserve(size_t(store.liveCount));
    const qsizetype rows = store.rowCount();
    for (qsizetype row = 0; row < rows; ++row) {
        if (store.alive[size_t(row)])
            order.push_back(int(row));
    }
    // Filtering comes before sorting, so only the rows that stay are sorted. Without sort keys
    // they keep store order.
    if (filter)
        filter->keepMatching(store, order);
    if (!sortKeys.empty())
        sortRows(store, order, sortKeys);
    deadCount = 0;
    dead.clear();
    m_next.clear();
    m_prev.clear();
    m_fenwick.clear();
    m_positionOf.clear();
    // Records which state of the store the list was made from. pos is not adjusted here, so it
    // still counts in the old order and the caller must place it anew.
    seenDeleteGeneration = store.deleteGeneration;
    seenAppendGeneration = store.appendGeneration;
}
