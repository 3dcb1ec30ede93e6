#include "module/host/Qlobjutils.h"

#include "platform/core/Errors.h"

#include <QHashFunctions>

#include <cmath>
#include <unordered_map>

namespace {

// The shape of a value: its type, and for an array its length and the shapes
// of its elements. Values of one shape are equal exactly when their hashes
// below match and == holds; values of different shapes may be equal too ("1"
// and 1), so those are compared one by one.
void appendShape(const Variant& value, QList<int>& shape)
{
    shape << static_cast<int>(value.type());
    if (value.isArray()) {
        shape << static_cast<int>(value.count());
        for (qsizetype i = 0; i < value.count(); ++i)
            appendShape(value.at(i), shape);
    }
}

QList<int> shapeOf(const Variant& value)
{
    QList<int> shape;
    appendShape(value, shape);
    return shape;
}

// A hash that equal values of one shape share. False when the value holds a
// NaN, which == takes as equal to every number and so cannot be hashed.
bool hashOf(const Variant& value, size_t& hash)
{
    switch (value.type()) {
    case Variant::Type::Empty:
    case Variant::Type::Null:
        hash = qHashMulti(hash, static_cast<int>(value.type()));
        return true;
    case Variant::Type::Bool:
        hash = qHashMulti(hash, value.toBool());
        return true;
    case Variant::Type::Int:
        hash = qHashMulti(hash, value.toInt());
        return true;
    case Variant::Type::Double:
    case Variant::Type::Decimal:
    case Variant::Type::Date: {
        const double number = value.toDouble();
        if (std::isnan(number))
            return false;
        hash = qHashMulti(hash, number + 0.0); // -0 and 0 alike
        return true;
    }
    case Variant::Type::String:
        hash = qHashMulti(hash, value.toString());
        return true;
    case Variant::Type::Array:
        for (qsizetype i = 0; i < value.count(); ++i) {
            if (!hashOf(value.at(i), hash))
                return false;
        }
        return true;
    }
    return false;
}

} // namespace

struct TVariantList::Index
{
    bool built = false; // matches the items
    bool uniform = true; // every item has `shape` and a hash
    QList<int> shape;
    std::unordered_multimap<size_t, int> positions;

    void add(const Variant& value, int position)
    {
        if (!uniform)
            return;
        size_t hash = 0;
        const QList<int> itemShape = shapeOf(value);
        if (position == 0)
            shape = itemShape;
        if (itemShape != shape || !hashOf(value, hash)) {
            uniform = false;
            positions.clear();
            return;
        }
        positions.emplace(hash, position);
    }

    // Takes out the entry of `value` at `position`, and moves the entries
    // behind it one place up, as the list's items move: a pass without
    // hashing, far cheaper than building the index again.
    void remove(const Variant& value, int position)
    {
        size_t hash = 0;
        hashOf(value, hash);
        const auto [from, to] = positions.equal_range(hash);
        for (auto it = from; it != to; ++it) {
            if (it->second == position) {
                positions.erase(it);
                break;
            }
        }
        if (position == static_cast<int>(positions.size()))
            return; // it was the last item
        for (auto& entry : positions) {
            if (entry.second > position)
                --entry.second;
        }
    }

    void rebuild(const QList<Variant>& items)
    {
        built = true;
        uniform = true;
        positions.clear();
        shape.clear();
        for (qsizetype i = 0; i < items.size() && uniform; ++i)
            add(items[i], static_cast<int>(i));
    }
};

TVariantList::TVariantList() : m_index(std::make_unique<Index>())
{
    m_index->built = true;
}

TVariantList::~TVariantList() = default;

int TVariantList::Add(const Variant& Value)
{
    const int position = Count();
    m_items.append(Value);
    if (m_index->built)
        m_index->add(Value, position);
    return position;
}

void TVariantList::Delete(int Index)
{
    if (Index < 0 || Index >= Count())
        throw QlError(QStringLiteral("列表索引越界（%1）").arg(Index));
    // A list of mixed shapes is looked through item by item; once the odd
    // ones are gone it may be indexed again.
    if (m_index->built && m_index->uniform)
        m_index->remove(m_items[Index], Index);
    else
        m_index->built = false;
    m_items.removeAt(Index);
}

const Variant& TVariantList::Get(int Index) const
{
    if (Index < 0 || Index >= Count())
        throw QlError(QStringLiteral("列表索引越界（%1）").arg(Index));
    return m_items[Index];
}

int TVariantList::IndexOf(const Variant& Value) const
{
    if (!m_index->built)
        m_index->rebuild(m_items);
    size_t hash = 0;
    if (m_index->uniform && !m_items.isEmpty() && shapeOf(Value) == m_index->shape && hashOf(Value, hash)) {
        int first = -1;
        const auto [from, to] = m_index->positions.equal_range(hash);
        for (auto it = from; it != to; ++it) {
            if ((first < 0 || it->second < first) && m_items[it->second] == Value)
                first = it->second;
        }
        return first;
    }
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        if (m_items[i] == Value)
            return static_cast<int>(i);
    }
    return -1;
}

void TVariantList::Clear()
{
    m_items.clear();
    m_index->rebuild(m_items);
}
