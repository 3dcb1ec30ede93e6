#include "platform/core/data/Recordset.h"

#include "platform/core/Errors.h"
#include "platform/core/data/FilterExpression.h"
#include "platform/core/data/LikePattern.h"
#include "platform/core/data/RecordStore.h"
#include "platform/core/data/SortExpression.h"

Recordset::Recordset(QList<FieldDef> fields)
    : m_store(std::make_shared<RecordStore>(std::move(fields))), m_view(std::make_unique<RecordView>())
{
}

Recordset::Recordset(std::shared_ptr<RecordStore> store, bool readOnly)
    : m_store(std::move(store)), m_view(std::make_unique<RecordView>()), m_readOnly(readOnly)
{
    m_view->rebuild(*m_store);
    m_view->pos = 0;
}

Recordset::~Recordset() = default;

RecordsetPtr Recordset::create(QList<FieldDef> fields)
{
    return std::make_shared<Recordset>(std::move(fields));
}

RecordsetPtr Recordset::adopt(std::shared_ptr<RecordStore> store)
{
    return RecordsetPtr(new Recordset(std::move(store), false));
}

void Recordset::reserve(qsizetype rows)
{
    for (Column& column : m_store->columns)
        column.reserve(rows);
    m_store->alive.reserve(size_t(rows));
}

void Recordset::addRow(std::span<const Variant> values)
{
    if (m_readOnly)
        throw EDatabaseError(QStringLiteral("Cannot add a row to a read-only record set"));
    const QList<FieldDef>& fields = m_store->fields;
    if (qsizetype(values.size()) != fields.size()) {
        throw EDatabaseError(
            QStringLiteral("A row needs %1 values, not %2").arg(fields.size()).arg(values.size()));
    }
    std::vector<Variant> row;
    row.reserve(values.size());
    for (qsizetype i = 0; i < fields.size(); ++i) {
        bool ok = false;
        row.push_back(DataTypes::coerce(values[size_t(i)], fields[i].type, fields[i].numericScale, &ok));
        if (!ok) {
            throw EDatabaseError(QStringLiteral("Value '%1' does not fit field '%2'")
                                     .arg(values[size_t(i)].toString(), fields[i].name));
        }
    }
    addRowUnchecked(std::span<const Variant>(row));
}

void Recordset::addRowUnchecked(std::span<const Variant> values)
{
    refreshIfStale();
    RecordStore& store = *m_store;
    for (size_t f = 0; f < store.columns.size(); ++f)
        store.columns[f].append(f < values.size() ? values[f] : Variant::null());
    const int row = int(store.alive.size());
    store.addRows(1);
    ++store.appendGeneration;
    // The new row shows at the end when it passes the filter; a sorted view
    // is sorted again.
    RecordView& view = *m_view;
    const bool atEof = view.pos >= qsizetype(view.order.size());
    if (!view.filter || view.filter->matches(store, row)) {
        if (view.sortKeys.empty()) {
            view.compact();
            view.order.push_back(row);
            view.invalidatePositions();
            if (atEof)
                view.pos = qsizetype(view.order.size());
        } else {
            view.rebuild(store);
            view.pos = 0;
        }
    }
    view.seenAppendGeneration = store.appendGeneration;
    if (view.pos < 0 || view.liveCount() == 1)
        view.pos = view.nextLive(0);
}

const QList<FieldDef>& Recordset::fields() const
{
    return m_store->fields;
}

int Recordset::fieldCount() const
{
    return m_store->stride;
}

int Recordset::fieldIndex(const QString& name) const
{
    const QList<FieldDef>& fields = m_store->fields;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (fields[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    return -1;
}

const FieldDef& Recordset::field(int index) const
{
    return m_store->fields.at(index);
}

void Recordset::refreshIfStale() const
{
    RecordView& view = *m_view;
    const RecordStore& store = *m_store;
    if (view.seenDeleteGeneration == store.deleteGeneration
        && view.seenAppendGeneration == store.appendGeneration)
        return;
    // Rows were deleted through another cursor over the same rows: rebuild,
    // staying on the same record when it is still there, else at the same
    // place.
    view.compact();
    const qsizetype oldPos = view.pos;
    const int oldRow = oldPos >= 0 && oldPos < qsizetype(view.order.size()) ? view.order[size_t(oldPos)] : -1;
    view.rebuild(store);
    const qsizetype n = qsizetype(view.order.size());
    if (oldRow >= 0 && store.alive[size_t(oldRow)])
        view.pos = view.positionOf(oldRow);
    else
        view.pos = std::clamp<qsizetype>(oldPos, oldPos < 0 ? -1 : 0, n);
    if (view.pos < 0 && oldPos >= 0)
        view.pos = std::min<qsizetype>(oldPos, n);
}

qsizetype Recordset::recordCount() const
{
    refreshIfStale();
    return m_view->liveCount();
}

Variant Recordset::valueAt(qsizetype index, int field) const
{
    refreshIfStale();
    RecordView& view = *m_view;
    view.compact();
    if (index < 0 || index >= qsizetype(view.order.size()) || field < 0 || field >= m_store->stride)
        return Variant::null();
    return m_store->at(view.order[size_t(index)], field);
}

Bookmark Recordset::bookmarkAt(qsizetype index) const
{
    refreshIfStale();
    RecordView& view = *m_view;
    view.compact();
    if (index < 0 || index >= qsizetype(view.order.size()))
        return {};
    return Bookmark { view.order[size_t(index)] };
}

qsizetype Recordset::indexOf(Bookmark bookmark) const
{
    refreshIfStale();
    if (!bookmark.isValid() || bookmark.row >= m_store->rowCount() || !m_store->alive[size_t(bookmark.row)])
        return -1;
    return m_view->positionOf(int(bookmark.row));
}

bool Recordset::bof() const
{
    refreshIfStale();
    return m_view->pos < 0 || m_view->liveCount() == 0;
}

bool Recordset::eof() const
{
    refreshIfStale();
    return m_view->pos >= qsizetype(m_view->order.size()) || m_view->liveCount() == 0;
}

Variant Recordset::value(int field) const
{
    refreshIfStale();
    const RecordView& view = *m_view;
    if (view.pos < 0 || view.pos >= qsizetype(view.order.size()) || field < 0 || field >= m_store->stride)
        return Variant::null();
    return m_store->at(view.order[size_t(view.pos)], field);
}

Variant Recordset::value(const QString& fieldName) const
{
    const int index = fieldIndex(fieldName);
    if (index < 0)
        throw EDatabaseError::fieldNotFound(QString(), fieldName);
    return value(index);
}

void Recordset::moveFirst()
{
    refreshIfStale();
    m_view->pos = m_view->nextLive(0);
}

void Recordset::moveLast()
{
    refreshIfStale();
    m_view->pos = m_view->prevLive(qsizetype(m_view->order.size()) - 1);
    if (m_view->pos < 0)
        m_view->pos = qsizetype(m_view->order.size()); // empty: BOF and EOF
}

void Recordset::moveNext()
{
    refreshIfStale();
    RecordView& view = *m_view;
    if (view.pos >= qsizetype(view.order.size()))
        throw EDatabaseError(QStringLiteral("Cannot move past the end of the record set"));
    view.pos = view.nextLive(view.pos + 1);
}

void Recordset::movePrevious()
{
    refreshIfStale();
    RecordView& view = *m_view;
    if (view.pos < 0)
        throw EDatabaseError(QStringLiteral("Cannot move before the start of the record set"));
    view.pos = view.prevLive(view.pos - 1);
}

qsizetype Recordset::absolutePosition() const
{
    if (bof() || eof())
        return 0;
    return m_view->rank(m_view->pos) + 1;
}

void Recordset::setAbsolutePosition(qsizetype position)
{
    refreshIfStale();
    RecordView& view = *m_view;
    if (position < 1 || position > view.liveCount()) {
        throw EDatabaseError(QStringLiteral("Position %1 is outside the record set (1 to %2)")
                                 .arg(position)
                                 .arg(view.liveCount()));
    }
    view.compact();
    view.pos = position - 1;
}

Bookmark Recordset::bookmark() const
{
    if (bof() || eof())
        return {};
    return Bookmark { m_view->order[size_t(m_view->pos)] };
}

void Recordset::setBookmark(Bookmark bookmark)
{
    const qsizetype index = indexOf(bookmark);
    if (index < 0)
        throw EDatabaseError(QStringLiteral("The bookmarked record is not in the record set"));
    m_view->pos = index;
}

void Recordset::deleteCurrent()
{
    if (m_readOnly)
        throw EDatabaseError(QStringLiteral("Cannot delete from a read-only record set"));
    if (bof() || eof())
        throw EDatabaseError(QStringLiteral("There is no current record to delete"));
    RecordView& view = *m_view;
    RecordStore& store = *m_store;
    const int row = view.order[size_t(view.pos)];
    store.alive[size_t(row)] = 0;
    --store.liveCount;
    ++store.deleteGeneration;
    view.seenDeleteGeneration = store.deleteGeneration;
    view.markDead(view.pos);
    view.pos = view.nextLive(view.pos + 1);
}

namespace {

// Whether the view shows every stored row in store order: no filter, no
// sort, nothing deleted. Then a row's position is its number and every row
// is alive, and a lookup need not read either (two more cache misses a
// lookup on a large record set).
bool showsEveryRowAsStored(const RecordStore& store, const RecordView& view)
{
    return !view.filter && view.sortKeys.empty() && view.deadCount == 0
        && qsizetype(view.order.size()) == store.rowCount();
}

enum class TextMatch { Whole, Prefix };

// The first position in the view whose row has the values, by a pass over
// the rows; with TextMatch::Prefix a text key matches every text that begins
// with it. A text key is compared once with each distinct string met.
qsizetype scanFor(const RecordStore& store, RecordView& view, const std::vector<int>& fields,
    std::span<const Variant> values, Qt::CaseSensitivity cs, TextMatch match)
{
    view.compact();
    struct Key
    {
        const Column* column;
        const Variant* value;
        QStringView text; // a text field's key
        Qt::CaseSensitivity cs;
        std::vector<quint8> sameText; // per string: 0 not yet compared, 1 differs, 2 equals
        bool whole = false; // an integer field and key, compared right here
        qint64 number = 0;
    };
    std::vector<Key> keys;
    for (size_t k = 0; k < fields.size(); ++k) {
        Key key { &store.columns[size_t(fields[k])], &values[k], {}, cs, {} };
        key.whole = key.column->kind() == Column::Kind::Int && values[k].type() == Variant::Type::Int;
        key.number = key.whole ? values[k].toInt() : 0;
        if (values[k].isString()) {
            key.text = values[k].textView();
            // A key without a cased character (a code of digits) is compared
            // as it stands, which gives the same answer without folding.
            if (std::all_of(
                    key.text.begin(), key.text.end(), [](QChar c) { return isCaseless(c.unicode()); }))
                key.cs = Qt::CaseSensitive;
            if (key.column->kind() == Column::Kind::Text)
                key.sameText.assign(key.column->texts().size(), 0);
        }
        keys.push_back(std::move(key));
    }
    const auto sameText = [match](QStringView stored, const Key& key) {
        return match == TextMatch::Prefix ? stored.startsWith(key.text, key.cs)
                                          : stored.compare(key.text, key.cs) == 0;
    };
    // A view of every row as stored is walked by row number, with neither
    // its order nor the rows' alive flags read: at a million rows that is
    // half of the bytes the pass reads.
    const bool asStored = showsEveryRowAsStored(store, view);
    for (size_t p = 0; p < view.order.size(); ++p) {
        const int row = asStored ? int(p) : view.order[p];
        if (!asStored && !store.alive[size_t(row)])
            continue;
        bool same = true;
        for (size_t k = 0; k < keys.size() && same; ++k) {
            Key& key = keys[k];
            if (key.whole) {
                // A Null row holds 0: its flag matters for a key of 0 alone.
                same = key.column->intAt(row) == key.number && (key.number != 0 || !key.column->isNull(row));
            } else if (key.sameText.empty()) {
                const Variant stored = match == TextMatch::Prefix && key.value->isString()
                    ? key.column->value(row)
                    : Variant(); // a text in a field of no fixed kind
                same = stored.isString() ? stored.textView().startsWith(key.text, key.cs)
                                         : key.column->sameAs(row, *key.value, cs);
            } else {
                // Only a Null row or a null text names string 0; the null
                // flag is read for those alone.
                const quint32 id = key.column->textIdAt(row);
                if (key.sameText[id] == 0)
                    key.sameText[id] = sameText(key.column->texts()[id], key) ? 2 : 1;
                same = key.sameText[id] == 2 && (id != 0 || !key.column->isNull(row));
            }
        }
        if (same)
            return qsizetype(p);
    }
    return -1;
}

} // namespace

qsizetype Recordset::find(
    const std::vector<int>& fields, std::span<const Variant> values, Qt::CaseSensitivity cs) const
{
    refreshIfStale();
    if (fields.size() != values.size() || fields.empty())
        return -1;
    RecordStore& store = *m_store;
    const RecordStore::KeyIndex* repeated = store.keyIndexOnRepeat(fields, cs);
    if (!repeated)
        return scanFor(store, *m_view, fields, values, cs, TextMatch::Whole);
    const RecordStore::KeyIndex& index = *repeated;
    size_t h = 0;
    for (const Variant& v : values)
        h = h ^ (hashValue(v, cs) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2));
    h = keyIndexHash(h);
    const auto tag = quint32(h >> 32);
    const bool asStored = showsEveryRowAsStored(store, *m_view);
    qsizetype best = -1;
    for (size_t slot = h & index.mask; index.entries[slot].row >= 0; slot = (slot + 1) & index.mask) {
        const int row = index.entries[slot].row;
        if (index.entries[slot].tag != tag || (!asStored && !store.alive[size_t(row)]))
            continue;
        bool same = true;
        for (size_t k = 0; k < fields.size() && same; ++k) {
            same = store.columns[size_t(fields[k])].sameAs(row, values[k], cs);
        }
        if (!same)
            continue;
        if (asStored)
            return row; // the first row of the key along the probe is the first shown
        const qsizetype position = m_view->positionOf(row);
        if (position >= 0 && (best < 0 || position < best)) {
            best = position;
            if (m_view->sortKeys.empty())
                break; // rows of a key come in store order, which is the view's order
        }
    }
    return best;
}

qsizetype Recordset::findPartial(
    const std::vector<int>& fields, std::span<const Variant> values, Qt::CaseSensitivity cs) const
{
    refreshIfStale();
    if (fields.size() != values.size() || fields.empty())
        return -1;
    return scanFor(*m_store, *m_view, fields, values, cs, TextMatch::Prefix);
}

QString Recordset::filter() const
{
    return m_view->filterText;
}

void Recordset::setFilter(const QString& expression)
{
    std::shared_ptr<const FilterExpression> parsed = FilterExpression::parse(expression, m_store->fields);
    RecordView& view = *m_view;
    view.filter = std::move(parsed);
    view.filterText = view.filter ? expression : QString();
    view.rebuild(*m_store);
    view.pos = view.nextLive(0);
}

QString Recordset::sort() const
{
    return m_view->sortText;
}

void Recordset::setSort(const QString& expression)
{
    std::vector<RecordView::SortKey> keys = parseSortExpression(expression, m_store->fields);
    RecordView& view = *m_view;
    view.sortKeys = std::move(keys);
    view.sortText = view.sortKeys.empty() ? QString() : expression;
    view.rebuild(*m_store);
    view.pos = view.nextLive(0);
}

bool Recordset::isReadOnly() const
{
    return m_readOnly;
}

RecordsetPtr Recordset::clone() const
{
    return RecordsetPtr(new Recordset(m_store, true));
}

qsizetype Recordset::storedRowCount() const
{
    return m_store->liveCount;
}

qsizetype Recordset::currentIndex() const
{
    refreshIfStale();
    RecordView& view = *m_view;
    if (view.pos < 0)
        return -1;
    return view.rank(std::min<qsizetype>(view.pos, qsizetype(view.order.size())));
}

void Recordset::setCurrentIndex(qsizetype index)
{
    refreshIfStale();
    RecordView& view = *m_view;
    view.compact();
    view.pos = std::clamp<qsizetype>(index, -1, qsizetype(view.order.size()));
}
