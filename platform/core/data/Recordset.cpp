/*
 * Gives callers a cursor over rows in a RecordStore, which clones share, while filter, sort and
 * position belong to each record set's own RecordView. Another cursor may have changed the store,
 * so work with positions or indexes starts with refreshIfStale. An added row goes to the store
 * first and then to the view. A bookmark is a store row, an index is a place in the view, and the
 * searches return an index without moving the cursor.
 */
#include "platform/core/data/Recordset.h"

#include "platform/core/Errors.h"
#include "platform/core/data/FilterExpression.h"
#include "platform/core/data/KeyIndex.h"
#include "platform/core/data/LikePattern.h"
#include "platform/core/data/RecordStore.h"
#include "platform/core/data/RecordView.h"
#include "platform/core/data/RowBuilder.h"
#include "platform/core/data/SortExpression.h"

Recordset::Recordset(QList<FieldDef> fields)
    : m_store(std::make_shared<RecordStore>(std::move(fields)))
    , m_view(std::make_unique<RecordView>(*m_store))
{
}

Recordset::Recordset(std::shared_ptr<RecordStore> store, bool readOnly)
    : m_store(std::move(store)), m_view(std::make_unique<RecordView>(*m_store)), m_readOnly(readOnly)
{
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
    m_store->reserve(rows);
}

void Recordset::appendBatch(QByteArrayView utf8)
{
    if (m_readOnly)
        throw EDatabaseError(QStringLiteral("Cannot add a row to a read-only record set"));
    // The interners are made at the first batch and kept for the later ones.
    if (!m_batchTexts)
        m_batchTexts = std::make_unique<std::vector<TextInterner>>();
    appendXmlRows(m_store, utf8, *m_batchTexts);
}

void Recordset::addRow(std::span<const Variant> values)
{
    if (m_readOnly)
        throw EDatabaseError(QStringLiteral("Cannot add a row to a read-only record set"));
    const QList<FieldDef>& fields = m_store->fields();
    if (qsizetype(values.size()) != fields.size()) {
        throw EDatabaseError(
            QStringLiteral("A row needs %1 values, not %2").arg(fields.size()).arg(values.size()));
    }
    // Every value is converted before the store is touched, so one that does not fit leaves no
    // partial row behind.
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

// The values must already be of the fields' types. Neither the read-only flag nor their number is
// checked here; the store fills missing ones at the end with Null.
void Recordset::addRowUnchecked(std::span<const Variant> values)
{
    // rowAppended notes the store's generations as seen, so changes made through other cursors
    // must be taken in first, or the view would miss them.
    refreshIfStale();
    m_store->appendRow(values);
    m_view->rowAppended(*m_store, int(m_store->rowCount() - 1));
}

const QList<FieldDef>& Recordset::fields() const
{
    return m_store->fields();
}

int Recordset::fieldCount() const
{
    return m_store->fieldCount();
}

int Recordset::fieldIndex(const QString& name) const
{
    const QList<FieldDef>& fields = m_store->fields();
    for (qsizetype i = 0; i < fields.size(); ++i) {
        // Of fields whose names differ only in case, the first wins.
        if (fields[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    return -1;
}

const FieldDef& Recordset::field(int index) const
{
    return m_store->fields().at(index);
}

// Const although it can rebuild the view, which lies behind a pointer: even a plain read may
// renumber rows and shift the position.
void Recordset::refreshIfStale() const
{
    // Rows were deleted or added through another cursor over the same rows.
    if (m_view->isStale(*m_store))
        m_view->catchUp(*m_store);
}

qsizetype Recordset::recordCount() const
{
    refreshIfStale();
    return m_view->liveCount();
}

Variant Recordset::valueAt(qsizetype index, int field) const
{
    refreshIfStale();
    const int row = m_view->rowAt(index);
    if (row < 0 || field < 0 || field >= m_store->fieldCount())
        return Variant::null();
    return m_store->at(row, field);
}

Bookmark Recordset::bookmarkAt(qsizetype index) const
{
    refreshIfStale();
    const int row = m_view->rowAt(index);
    return row < 0 ? Bookmark() : Bookmark { row };
}

qsizetype Recordset::indexOf(Bookmark bookmark) const
{
    refreshIfStale();
    // Deleted rows keep their number, so a bookmark can name one and the alive flag must be asked.
    // A live row that the filter hides gets -1 from the view.
    if (!bookmark.isValid() || bookmark.row >= m_store->rowCount() || !m_store->isAlive(bookmark.row))
        return -1;
    return m_view->indexOf(int(bookmark.row));
}

bool Recordset::bof() const
{
    refreshIfStale();
    return m_view->atBof();
}

bool Recordset::eof() const
{
    refreshIfStale();
    return m_view->atEof();
}

// No current record or a field out of range gives Null, while the overload by name throws for an
// unknown field.
Variant Recordset::value(int field) const
{
    refreshIfStale();
    const int row = m_view->currentRow();
    if (row < 0 || field < 0 || field >= m_store->fieldCount())
        return Variant::null();
    return m_store->at(row, field);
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
    m_view->moveFirst();
}

void Recordset::moveLast()
{
    refreshIfStale();
    m_view->moveLast();
}

void Recordset::moveNext()
{
    refreshIfStale();
    // From the last row a move to EOF is allowed; only a further one throws.
    if (m_view->afterLast())
        throw EDatabaseError(QStringLiteral("Cannot move past the end of the record set"));
    m_view->moveNext();
}

void Recordset::movePrevious()
{
    refreshIfStale();
    if (m_view->beforeFirst())
        throw EDatabaseError(QStringLiteral("Cannot move before the start of the record set"));
    m_view->movePrevious();
}

qsizetype Recordset::absolutePosition() const
{
    // 0 stands for no current record, as positions count from 1. Both calls also refresh the view.
    if (bof() || eof())
        return 0;
    return m_view->currentIndex() + 1;
}

void Recordset::setAbsolutePosition(qsizetype position)
{
    refreshIfStale();
    // Checked here because setCurrentIndex clamps: with 5 rows, position 6 would quietly become
    // EOF.
    if (position < 1 || position > m_view->liveCount()) {
        throw EDatabaseError(QStringLiteral("Position %1 is outside the record set (1 to %2)")
                                 .arg(position)
                                 .arg(m_view->liveCount()));
    }
    m_view->setCurrentIndex(position - 1);
}

Bookmark Recordset::bookmark() const
{
    if (bof() || eof())
        return {};
    // Being the store row and not a place in the view, it stays good after a new filter or sort,
    // and in clones.
    return Bookmark { m_view->currentRow() };
}

void Recordset::setBookmark(Bookmark bookmark)
{
    // This refreshes and compacts the view, so the index can be set as it is.
    const qsizetype index = indexOf(bookmark);
    if (index < 0)
        throw EDatabaseError(QStringLiteral("The bookmarked record is not in the record set"));
    m_view->setCurrentIndex(index);
}

void Recordset::deleteCurrent()
{
    if (m_readOnly)
        throw EDatabaseError(QStringLiteral("Cannot delete from a read-only record set"));
    // These calls refresh the view before the delete, which needs a live current row and then
    // notes the store's generations as seen.
    if (bof() || eof())
        throw EDatabaseError(QStringLiteral("There is no current record to delete"));
    m_view->deleteCurrent(*m_store);
}

namespace {

enum class TextMatch { Whole, Prefix };

// The first position in the view whose row has the values, by a pass over
// the rows; with TextMatch::Prefix a text key matches every text that begins
// with it. A text key is compared once with each distinct string met.
qsizetype scanFor(const RecordStore& store, RecordView& view, const std::vector<int>& fields,
    std::span<const Variant> values, Qt::CaseSensitivity cs, TextMatch match)
{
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
        Key key { &store.column(fields[k]), &values[k], {}, cs, {} };
        // Both sides must be integers; a double key on an integer field is left to sameAs.
        key.whole = key.column->kind() == Column::Kind::Int && values[k].type() == Variant::Type::Int;
        key.number = key.whole ? values[k].toInt() : 0;
        if (values[k].isString()) {
            // Points into the caller's values, which must outlive the pass.
            key.text = values[k].textView();
            // A key without a cased character (a code of digits) is compared
            // as it stands, which gives the same answer without folding.
            if (std::all_of(
                    key.text.begin(), key.text.end(), [](QChar c) { return isCaseless(c.unicode()); }))
                key.cs = Qt::CaseSensitive;
            // One entry for each distinct string: a million rows over 50 texts need at most 50
            // comparisons.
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
    const std::vector<int>& rows = view.rows();
    const bool asStored = view.showsEveryRowAsStored(store);
    for (size_t p = 0; p < rows.size(); ++p) {
        const int row = asStored ? int(p) : rows[p];
        if (!asStored && !store.isAlive(row))
            continue;
        bool same = true;
        for (size_t k = 0; k < keys.size() && same; ++k) {
            Key& key = keys[k];
            if (key.whole) {
                // A Null row holds 0: its flag matters for a key of 0 alone.
                same = key.column->intAt(row) == key.number && (key.number != 0 || !key.column->isNull(row));
            } else if (key.sameText.empty()) {
                // The value is fetched only for a prefix search with a text key; otherwise stored
                // is no string and sameAs decides.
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

// Gives the index of the first shown row that equals the key in all fields, or -1 when there is
// none, when no fields are given or when the counts differ.
qsizetype Recordset::find(
    const std::vector<int>& fields, std::span<const Variant> values, Qt::CaseSensitivity cs) const
{
    refreshIfStale();
    if (fields.size() != values.size() || fields.empty())
        return -1;
    RecordStore& store = *m_store;
    // The first search for these fields since an append gets nullptr and scans; the second makes
    // the index, and later ones reuse it.
    const KeyIndex* index = store.keyIndexOnRepeat(fields, cs);
    if (!index)
        return scanFor(store, *m_view, fields, values, cs, TextMatch::Whole);
    const bool asStored = m_view->showsEveryRowAsStored(store);
    qsizetype best = -1;
    index->visitCandidates(values, [&](int row) {
        // The index keeps rows that were deleted after or before it was made.
        if (!asStored && !store.isAlive(row))
            return false;
        // Equal hashes do not prove equal values, so each field is compared.
        for (size_t k = 0; k < fields.size(); ++k) {
            if (!store.column(fields[k]).sameAs(row, values[k], cs))
                return false;
        }
        if (asStored) {
            best = row; // the first row of the key along the probe is the first shown
            return true;
        }
        const qsizetype position = m_view->indexOf(row);
        // In a sorted view, store order says nothing about position: if rows 4 and 9 match and are
        // shown at 7 and 2, both must be visited for best to end at 2. A row hidden by the filter
        // has position -1 and is passed over.
        if (position >= 0 && (best < 0 || position < best)) {
            best = position;
            // Rows of a key come in store order, which is the view's order.
            return !m_view->isSorted();
        }
        return false;
    });
    return best;
}

qsizetype Recordset::findPartial(
    const std::vector<int>& fields, std::span<const Variant> values, Qt::CaseSensitivity cs) const
{
    refreshIfStale();
    if (fields.size() != values.size() || fields.empty())
        return -1;
    // The hash of a prefix does not lead to the texts that begin with it, so this scans every
    // time. Keys that are not text must still match whole.
    return scanFor(*m_store, *m_view, fields, values, cs, TextMatch::Prefix);
}

QString Recordset::filter() const
{
    return m_view->filterText();
}

void Recordset::setFilter(const QString& expression)
{
    // Parsing comes before the view is touched, so a parse that throws leaves the old filter in
    // force. No refresh is needed, as the rebuild reads the whole store again.
    m_view->setFilter(*m_store, FilterExpression::parse(expression, m_store->fields()), expression);
}

QString Recordset::sort() const
{
    return m_view->sortText();
}

void Recordset::setSort(const QString& expression)
{
    // An expression that yields no keys brings back store order, and sort() is then empty.
    m_view->setSort(*m_store, parseSortExpression(expression, m_store->fields()), expression);
}

bool Recordset::isReadOnly() const
{
    return m_readOnly;
}

// The clone starts on the first row with no filter or sort of its own. It cannot add or delete,
// yet changes made through the original show up at its next access.
RecordsetPtr Recordset::clone() const
{
    return RecordsetPtr(new Recordset(m_store, true));
}

qsizetype Recordset::storedRowCount() const
{
    // Counts the live rows whatever the filter, so the view need not be refreshed; recordCount
    // counts the rows shown.
    return m_store->liveCount();
}

qsizetype Recordset::currentIndex() const
{
    refreshIfStale();
    return m_view->currentIndex();
}

// Clamps where setAbsolutePosition throws: -1 is BOF, and the record count or more is EOF.
void Recordset::setCurrentIndex(qsizetype index)
{
    refreshIfStale();
    m_view->setCurrentIndex(index);
}
