#include "platform/core/data/RecordStore.h"

#include "platform/core/data/FilterExpression.h"
#include "platform/core/text/Collation.h"

#include <QHash>

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>
#include <string_view>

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
    m_scale = field.type == DataType::Currency ? 4 : field.numericScale;
}

void Column::reserve(qsizetype rows)
{
    m_nulls.reserve(size_t(rows));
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
    m_nulls.push_back(1);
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

quint32 TextPool::add(QStringView text)
{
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
            if ((w & 0x8080808080808080ULL) != 0)
                break;
            for (int k = 0; k < 8; ++k)
                out[k] = char16_t(p[k]);
        }
        if (p == end)
            break;
        const char32_t c = *p;
        if (c < 0x80) {
            *out++ = char16_t(c);
            p += 1;
        } else if (c < 0xE0) {
            *out++ = char16_t(((c & 0x1F) << 6) | (p[1] & 0x3F));
            p += 2;
        } else if (c < 0xF0) {
            *out++ = char16_t(((c & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F));
            p += 3;
        } else {
            const char32_t cp = ((c & 0x07) << 18) | ((p[1] & 0x3F) << 12) | ((p[2] & 0x3F) << 6) | (p[3] & 0x3F);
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
    Q_ASSERT(utf8.isValidUtf8());
    // A leading byte order mark is dropped, as QString::fromUtf8 drops it.
    if (utf8.size() >= 3 && std::memcmp(utf8.data(), "\xEF\xBB\xBF", 3) == 0)
        utf8 = utf8.sliced(3);
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    const char16_t* const end = decodeWellFormedUtf8(p, p + utf8.size(), room(size_t(utf8.size())));
    m_used = size_t(end - m_chars.get());
    return added();
}

char16_t* TextPool::room(size_t n)
{
    if (m_capacity - m_used < n) {
        m_capacity = std::max(m_used + n, 2 * m_capacity);
        auto grown = std::make_unique_for_overwrite<char16_t[]>(m_capacity);
        std::copy_n(m_chars.get(), m_used, grown.get());
        m_chars = std::move(grown);
    }
    return m_chars.get() + m_used;
}

quint32 TextPool::added()
{
    m_ends.push_back(qsizetype(m_used));
    return quint32(m_ends.size() - 1);
}

void Column::appendText(QStringView value)
{
    const quint32 id = internText(value);
    m_nulls.push_back(0);
    m_textIds.push_back(id);
}

quint32 Column::internText(QStringView value)
{
    if (value.isNull())
        return 0; // the null string the pool starts with
    if (!m_repeats.adds()) {
        // A key field's value: its own string, the table left alone.
        m_repeats.looked(false, qHash(value), m_slotted);
        const quint32 id = m_texts.add(value);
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
            size_t slot = size_t(qHash(m_texts[id])) & mask;
            while (m_textSlots[slot] != 0)
                slot = (slot + 1) & mask;
            m_textSlots[slot] = id;
        }
    }
    const size_t mask = m_textSlots.size() - 1;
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
        m_nulls.push_back(0);
        m_others.push_back(value);
        break;
    }
}

Variant Column::value(qsizetype row) const
{
    if (m_nulls[size_t(row)])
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
        return Variant(m_texts[m_textIds[size_t(row)]].toString());
    case Kind::Other:
        break;
    }
    return m_others[size_t(row)];
}

bool Column::sameAs(qsizetype row, const Variant& key, Qt::CaseSensitivity cs) const
{
    if (key.isNullOrEmpty())
        return m_nulls[size_t(row)];
    // A Null row holds 0 as its number and string 0 as its text, so the null
    // flag is read only when the value read is that one: on a large record
    // set each flag read is a cache miss of its own.
    if (m_kind == Kind::Int && key.type() == Variant::Type::Int) {
        const qint64 wanted = key.toInt();
        return m_ints[size_t(row)] == wanted && (wanted != 0 || !m_nulls[size_t(row)]);
    }
    if (m_kind == Kind::Text && key.isString()) {
        const quint32 id = m_textIds[size_t(row)];
        if (id == 0 && m_nulls[size_t(row)])
            return false;
        // The same text exactly first: the usual case when a key is there,
        // and much cheaper than comparing case-folded.
        const QStringView stored = m_texts[id];
        const QStringView wanted = key.textView();
        return stored == wanted || (cs == Qt::CaseInsensitive && stored.compare(wanted, cs) == 0);
    }
    if (m_nulls[size_t(row)])
        return false;
    const Variant v = value(row);
    return cs == Qt::CaseSensitive ? v == key : v.sameIgnoringCase(key);
}

RecordStore::RecordStore(QList<FieldDef> fieldList) : fields(std::move(fieldList)), stride(int(fields.size()))
{
    for (FieldDef& f : fields) {
        if (f.type == DataType::Currency)
            f.numericScale = 4; // currency is fixed at four decimals
        columns.emplace_back(f);
    }
}

void RecordStore::addRows(qsizetype count)
{
    alive.resize(alive.size() + size_t(count), 1);
    liveCount += count;
}

RecordStore::~RecordStore() = default;

namespace {

size_t mix(size_t h, size_t v)
{
    return h ^ (v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2));
}

size_t hashDouble(double d)
{
    if (d == 0)
        d = 0; // -0 and +0 are equal values
    quint64 bits = 0;
    std::memcpy(&bits, &d, sizeof bits);
    bits ^= bits >> 33;
    bits *= 0xff51afd7ed558ccdULL;
    bits ^= bits >> 33;
    return size_t(bits);
}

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
        return hashDouble(value.isDate() ? value.toOleDate() : value.toDouble());
    }
}

size_t keyIndexHash(size_t combined)
{
    quint64 h = combined;
    h = (h ^ (h >> 33)) * 0xff51afd7ed558ccdULL;
    h = (h ^ (h >> 33)) * 0xc4ceb9fe1a85ec53ULL;
    return size_t(h ^ (h >> 33));
}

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
    const size_t buckets = std::bit_ceil(size_t(std::max<qsizetype>(rows * 2, 16)));
    index->mask = buckets - 1;
    index->entries.assign(buckets, KeyIndex::Slot());
    // Each key field's hash for every row, as hashValue gives it for the
    // row's value: a text field hashes each distinct string once.
    std::vector<size_t> hashes(size_t(rows), 0);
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
        index->entries[slot] = { quint32(h >> 32), int(row) };
    }
    m_indexes.push_back(std::move(index));
    return *m_indexes.back();
}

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
    for (size_t i = 0; i <= n; ++i) {
        m_next[i] = int(i);
        m_prev[i] = int(i);
    }
}

qsizetype RecordView::nextLive(qsizetype p)
{
    const qsizetype n = qsizetype(order.size());
    p = std::clamp<qsizetype>(p, 0, n);
    if (deadCount == 0)
        return p;
    int root = int(p);
    while (m_next[size_t(root)] != root)
        root = m_next[size_t(root)];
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

qsizetype RecordView::rank(qsizetype p)
{
    if (deadCount == 0)
        return p;
    const size_t n = order.size();
    if (m_fenwick.empty()) {
        m_fenwick.assign(n + 1, 0);
        for (size_t i = 1; i <= n; ++i) {
            m_fenwick[i] += dead[i - 1];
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
    qsizetype newPos = pos < 0 ? -1 : -2;
    for (qsizetype i = 0; i < n; ++i) {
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
    compact();
    if (m_positionOf.empty()) {
        int maxRow = -1;
        for (int r : order)
            maxRow = std::max(maxRow, r);
        m_positionOf.assign(size_t(maxRow + 2), -1);
        for (size_t i = 0; i < order.size(); ++i)
            m_positionOf[size_t(order[i])] = int(i);
    }
    if (row < 0 || size_t(row) >= m_positionOf.size())
        return -1;
    return m_positionOf[size_t(row)];
}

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

// One sort field's keys for the rows being sorted, by their position. Text
// is sorted by rank (see textRanks), so that comparing is comparing numbers.
struct SortColumn
{
    KeyKind kind = KeyKind::Int;
    bool descending = false;
    std::vector<quint8> isNull;
    std::vector<qint64> whole;
    std::vector<double> real;

    int compare(int a, int b) const
    {
        int c = 0;
        if (isNull[size_t(a)] || isNull[size_t(b)]) {
            c = int(isNull[size_t(b)]) - int(isNull[size_t(a)]);
        } else if (kind == KeyKind::Real) {
            c = real[size_t(a)] < real[size_t(b)] ? -1 : (real[size_t(a)] > real[size_t(b)] ? 1 : 0);
        } else {
            c = whole[size_t(a)] < whole[size_t(b)] ? -1 : (whole[size_t(a)] > whole[size_t(b)] ? 1 : 0);
        }
        return descending ? -c : c;
    }
};

// The rank of each of a text column's strings that the rows use, in the
// order of the user's locale without regard to case (Collation); strings
// equal so share a rank. Only the distinct strings get a sort key and are
// sorted, so a sort of many rows over few texts costs little more than a
// pass over the rows.
std::vector<quint32> textRanks(const Column& column, const std::vector<int>& rows, quint32* rankCount)
{
    const TextPool& texts = column.texts();
    std::vector<quint32> ranks(texts.size(), 0);
    std::vector<quint32> used;
    for (int row : rows) {
        const quint32 id = column.textIdAt(row);
        if (!column.isNull(row) && ranks[id] == 0) {
            ranks[id] = 1;
            used.push_back(id);
        }
    }
    std::string keyBytes;
    std::vector<std::pair<size_t, size_t>> keySpans; // offset, length, by place in used
    keySpans.reserve(used.size());
    // Keys of names and codes run to some 20 or 30 bytes: one allocation
    // instead of one a few keys (a measured fifth of an all-distinct sort).
    keyBytes.reserve(used.size() * 32);
    const QLocale locale;
    for (quint32 id : used) {
        const size_t offset = keyBytes.size();
        keySpans.emplace_back(offset, Collation::appendSortKey(texts[id], keyBytes, locale));
    }
    const auto key
        = [&](size_t i) { return std::string_view(keyBytes).substr(keySpans[i].first, keySpans[i].second); };
    std::vector<size_t> byKey(used.size());
    for (size_t i = 0; i < byKey.size(); ++i)
        byKey[i] = i;
    std::sort(byKey.begin(), byKey.end(), [&](size_t a, size_t b) { return key(a) < key(b); });
    quint32 rank = 0;
    for (size_t i = 0; i < byKey.size(); ++i) {
        if (i > 0 && key(byKey[i - 1]) != key(byKey[i]))
            ++rank;
        ranks[used[byKey[i]]] = rank;
    }
    *rankCount = byKey.empty() ? 0 : rank + 1;
    return ranks;
}

// Orders rows by one text field: a counting sort on the ranks, which keeps
// rows of equal keys in their order. Null keys go first, or last when
// descending, in row order.
void sortByText(const Column& column, bool descending, std::vector<int>& order)
{
    quint32 rankCount = 0;
    const std::vector<quint32> ranks = textRanks(column, order, &rankCount);
    // Bucket 0 holds the Null keys ascending, bucket rankCount descending.
    const auto bucket = [&](int row) -> size_t {
        if (column.isNull(row))
            return descending ? rankCount : 0;
        const quint32 rank = ranks[column.textIdAt(row)];
        return descending ? rankCount - 1 - rank : rank + 1;
    };
    std::vector<size_t> starts(size_t(rankCount) + 2, 0);
    std::vector<quint32> buckets(order.size());
    for (size_t i = 0; i < order.size(); ++i) {
        buckets[i] = quint32(bucket(order[i]));
        ++starts[buckets[i] + 1];
    }
    for (size_t b = 1; b < starts.size(); ++b)
        starts[b] += starts[b - 1];
    std::vector<int> sorted(order.size());
    for (size_t i = 0; i < order.size(); ++i)
        sorted[starts[buckets[i]]++] = order[i];
    order.swap(sorted);
}

void sortOrder(
    const RecordStore& store, std::vector<int>& order, const std::vector<RecordView::SortKey>& keys)
{
    if (keys.size() == 1 && keyKindOf(store.fields[keys.front().field].type) == KeyKind::Text) {
        // One text key, the title-click sort.
        sortByText(store.columns[size_t(keys.front().field)], keys.front().descending, order);
        return;
    }
    const size_t n = order.size();
    std::vector<SortColumn> columns(keys.size());
    for (size_t k = 0; k < keys.size(); ++k) {
        SortColumn& col = columns[k];
        const int field = keys[k].field;
        const KeyKind kind = keyKindOf(store.fields[field].type);
        col.kind = kind == KeyKind::Real ? KeyKind::Real : KeyKind::Int;
        col.descending = keys[k].descending;
        col.isNull.resize(n);
        if (col.kind == KeyKind::Int)
            col.whole.resize(n);
        else
            col.real.resize(n);
        const Column& column = store.columns[size_t(field)];
        quint32 rankCount = 0;
        const std::vector<quint32> ranks
            = kind == KeyKind::Text ? textRanks(column, order, &rankCount) : std::vector<quint32>();
        for (size_t i = 0; i < n; ++i) {
            const int row = order[i];
            col.isNull[i] = column.isNull(row);
            if (col.isNull[i])
                continue;
            // Numbers as numbers (a decimal field's units share one scale),
            // dates as dates, text by rank, without regard to case.
            if (kind == KeyKind::Text)
                col.whole[i] = ranks[column.textIdAt(row)];
            else if (kind == KeyKind::Int)
                col.whole[i] = column.intAt(row);
            else if (column.kind() == Column::Kind::Other)
                col.real[i] = column.value(row).toDouble();
            else
                col.real[i] = column.realAt(row);
        }
    }
    std::vector<int> perm(n);
    for (size_t i = 0; i < n; ++i)
        perm[i] = int(i);
    if (columns.size() == 1) {
        const SortColumn& col = columns.front();
        std::stable_sort(perm.begin(), perm.end(), [&](int a, int b) { return col.compare(a, b) < 0; });
    } else {
        std::stable_sort(perm.begin(), perm.end(), [&](int a, int b) {
            for (const SortColumn& col : columns) {
                const int c = col.compare(a, b);
                if (c != 0)
                    return c < 0;
            }
            return false;
        });
    }
    std::vector<int> sorted(n);
    for (size_t i = 0; i < n; ++i)
        sorted[i] = order[size_t(perm[i])];
    order.swap(sorted);
}

} // namespace

int compareForSort(const RecordStore& store, const std::vector<RecordView::SortKey>& keys, int a, int b)
{
    for (const RecordView::SortKey& key : keys) {
        const Column& column = store.columns[size_t(key.field)];
        int c = 0;
        if (column.isNull(a) || column.isNull(b)) {
            c = int(column.isNull(b)) - int(column.isNull(a));
        } else {
            switch (keyKindOf(store.fields[key.field].type)) {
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

void RecordView::rebuild(const RecordStore& store)
{
    order.clear();
    order.reserve(size_t(store.liveCount));
    const qsizetype rows = store.rowCount();
    for (qsizetype row = 0; row < rows; ++row) {
        if (store.alive[size_t(row)])
            order.push_back(int(row));
    }
    if (filter)
        filter->keepMatching(store, order);
    if (!sortKeys.empty())
        sortOrder(store, order, sortKeys);
    deadCount = 0;
    dead.clear();
    m_next.clear();
    m_prev.clear();
    m_fenwick.clear();
    m_positionOf.clear();
    seenDeleteGeneration = store.deleteGeneration;
    seenAppendGeneration = store.appendGeneration;
}
