/*
 * Puts a component's manners on a record set: an open or closed state, typed fields, a cursor with
 * Bof and Eof marks, and change events. The rows, their order and the current position live in
 * m_recordset, while the marks, field list, filter text and a sort awaiting the next open are kept
 * here. Opening applies filter and sort, builds the fields and goes to the first record. Later
 * moves, sorts, filters and deletions act on the record set first, then set the marks and end in
 * notify. Reads run from a TField through FieldValue to the record set, and adapt may turn a
 * decimal into a double on the way.
 */
#include "platform/core/data/TADODataSet.h"

#include "platform/core/Errors.h"

#include <QVarLengthArray>

#include <algorithm>

Variant TField::Value() const
{
    return m_dataSet->FieldValue(Index());
}

namespace {

// Unsigned kinds go to a type that holds their whole range: UnsignedSmallInt reaches 65535 and
// becomes ftWord, UnsignedInt reaches 4294967295 and becomes ftLargeint. There is no default
// label, so a compiler's switch warning can point at a DataType added later.
TFieldType fieldTypeOf(const FieldDef& f, bool enableBCD)
{
    switch (f.type) {
    case DataType::Boolean:
        return TFieldType::ftBoolean;
    case DataType::TinyInt:
    case DataType::UnsignedTinyInt:
    case DataType::SmallInt:
        return TFieldType::ftSmallint;
    case DataType::UnsignedSmallInt:
        return TFieldType::ftWord;
    case DataType::Integer:
        return TFieldType::ftInteger;
    case DataType::UnsignedInt:
    case DataType::BigInt:
        return TFieldType::ftLargeint;
    case DataType::Single:
    case DataType::Double:
        return TFieldType::ftFloat;
    case DataType::Currency:
        return TFieldType::ftCurrency;
    case DataType::Numeric:
    case DataType::Decimal:
        return enableBCD ? TFieldType::ftBCD : TFieldType::ftFloat;
    case DataType::Date:
    case DataType::DBTimeStamp:
        return TFieldType::ftDateTime;
    case DataType::DBDate:
        return TFieldType::ftDate;
    case DataType::DBTime:
        return TFieldType::ftTime;
    case DataType::Char:
    case DataType::VarChar:
        return TFieldType::ftString;
    case DataType::WChar:
    case DataType::VarWChar:
        return TFieldType::ftWideString;
    case DataType::LongVarWChar:
        return TFieldType::ftWideMemo;
    case DataType::Guid:
        return TFieldType::ftGuid;
    case DataType::Empty:
        break;
    }
    return TFieldType::ftUnknown;
}

// Orders events by how much a listener must refresh, so that one held-back event can stand for
// several.
int rank(TDataEvent e)
{
    switch (e) {
    case TDataEvent::ActiveChanged:
        return 3;
    case TDataEvent::DataSetChanged:
        return 2;
    case TDataEvent::DataSetScroll:
        break;
    }
    return 1;
}

} // namespace

TADODataSet::TADODataSet(QObject* owner) : QObject(owner)
{
}

TADODataSet::~TADODataSet() = default;

void TADODataSet::fieldNotFound(const QString& name) const
{
    throw EDatabaseError::fieldNotFound(objectName(), name);
}

void TADODataSet::notify(TDataEvent event)
{
    // While controls are disabled the highest-ranked event is kept: a scroll, a DataSetChanged and
    // another scroll leave DataSetChanged pending. m_pendingEvent has meaning only while m_pending
    // is set, hence the test of both.
    if (m_disableCount > 0) {
        if (!m_pending || rank(event) > rank(m_pendingEvent))
            m_pendingEvent = event;
        m_pending = true;
        return;
    }
    emit changed(event);
}

void TADODataSet::DisableControls()
{
    ++m_disableCount;
}

void TADODataSet::EnableControls()
{
    // A call without a matching DisableControls does nothing, which keeps the count from going
    // negative.
    if (m_disableCount == 0)
        return;
    if (--m_disableCount == 0 && m_pending) {
        // Cleared before emitting: a listener that itself disables and enables the controls would
        // otherwise send the same event again.
        m_pending = false;
        emit changed(m_pendingEvent);
    }
}

void TADODataSet::AppendBatch(QByteArrayView utf8)
{
    if (!m_active)
        throw EDatabaseError(QStringLiteral("Cannot add rows to a closed data set"));
    // Taken before the append, because the first rows to arrive in an empty set need a current
    // record and both marks cleared. When rows were already there, cursor and marks stay as they
    // are.
    const bool wasEmpty = m_recordset->recordCount() == 0;
    m_recordset->appendBatch(utf8);
    if (wasEmpty && m_recordset->recordCount() > 0) {
        m_recordset->moveFirst();
        m_bof = m_eof = false;
    }
    notify(TDataEvent::DataSetChanged);
}

void TADODataSet::setRecordset(RecordsetPtr recordset)
{
    // A null record set closes the data set. If it was closed already, setActive returns early and
    // no event goes out.
    if (!recordset) {
        m_recordset.reset();
        setActive(false);
        return;
    }
    // A new record set is opened even when the data set was open on another.
    m_recordset = std::move(recordset);
    // The cached indexes belong to the previous record set. An empty list makes Locate parse again
    // even when it is given the same field text.
    m_keyFields.clear();
    // Without this setActive would see no change of state and return, leaving the old fields in
    // place. Listeners get one ActiveChanged for the swap, not a close followed by an open.
    m_active = false;
    setActive(true);
}

void TADODataSet::setActive(bool active)
{
    if (active == m_active)
        return;
    if (active) {
        if (!m_recordset) {
            const QString prefix = objectName().isEmpty() ? QString() : objectName() + QStringLiteral(": ");
            throw EDatabaseError(prefix + QStringLiteral("there is no record set to open"));
        }
        // Filter and sort come before m_active is set, so an expression that raises here leaves
        // the data set closed.
        if (m_filtered)
            m_recordset->setFilter(m_filter);
        if (m_sortPending) {
            m_sortPending = false; // a sort that does not fit this record set is reported once
            m_recordset->setSort(m_sortWhenOpened);
        }
        m_active = true;
        buildFields();
        m_recordset->moveFirst();
        m_bof = true;
        m_eof = m_recordset->recordCount() == 0;
    } else {
        // The record set itself is kept, so Open can return to it. The TField objects are
        // destroyed here, and pointers to them must not be used after closing.
        m_active = false;
        m_fields.clear();
        m_fieldDefs.clear();
        m_bof = m_eof = true;
    }
    notify(TDataEvent::ActiveChanged);
}

void TADODataSet::buildFields()
{
    m_fields.clear();
    m_fieldDefs.clear();
    const QList<FieldDef>& fields = m_recordset->fields();
    for (qsizetype i = 0; i < fields.size(); ++i) {
        const FieldDef& f = fields[i];
        TFieldDef def;
        def.Name = f.name;
        def.DataType = fieldTypeOf(f, m_enableBCD);
        def.Size
            = DataTypes::isBcd(f.type) ? f.numericScale : (DataTypes::isText(f.type) ? f.definedSize : 0);
        def.Precision = f.precision;
        def.HiddenCol = f.hidden;
        // Index() is FieldNo - 1, which gives back i, the field's position in the record set.
        // FieldValue relies on the two numberings agreeing.
        def.FieldNo = int(i) + 1;
        m_fieldDefs.push_back(def);
        // TField's constructor is private and open to this class as a friend; std::make_unique
        // could not call it.
        m_fields.push_back(std::unique_ptr<TField>(new TField(this, def)));
    }
}

TField* TADODataSet::Fields(int index) const
{
    if (index < 0 || index >= int(m_fields.size()))
        throw EDatabaseError(
            QStringLiteral("%1: field index %2 is out of range").arg(objectName()).arg(index));
    return m_fields[size_t(index)].get();
}

TField* TADODataSet::FindField(const QString& name) const
{
    // Goes through the fields in order, so the first wins if two names differ only in case.
    for (const auto& f : m_fields) {
        if (f->FieldName().compare(name, Qt::CaseInsensitive) == 0)
            return f.get();
    }
    return nullptr;
}

TField* TADODataSet::FieldByName(const QString& name) const
{
    TField* f = FindField(name);
    if (!f)
        fieldNotFound(name);
    return f;
}

Variant TADODataSet::adapt(const Variant& value, int field) const
{
    // Both tests must hold: a value of another type, or a decimal in a column that is not BCD,
    // passes through unchanged.
    if (!m_enableBCD && value.type() == Variant::Type::Decimal
        && DataTypes::isBcd(m_recordset->field(field).type))
        return Variant(value.toDouble());
    return value;
}

Variant TADODataSet::ValueAt(int row, int field) const
{
    if (!m_active)
        return Variant::null();
    return adapt(m_recordset->valueAt(row, field), field);
}

Variant TADODataSet::FieldValue(int field) const
{
    if (!m_active || m_recordset->recordCount() == 0)
        return Variant::null();
    return adapt(m_recordset->value(field), field);
}

int TADODataSet::RecordCount() const
{
    return m_active ? int(m_recordset->recordCount()) : 0;
}

int TADODataSet::RecNo() const
{
    if (!m_active || m_recordset->recordCount() == 0)
        return 0;
    return int(m_recordset->currentIndex()) + 1;
}

void TADODataSet::setRecNo(int recNo)
{
    const int count = RecordCount();
    if (count == 0)
        return;
    // Out-of-range numbers go to the nearest end: with 10 records, 0 gives index 0 and 99 gives
    // index 9. Neither mark is set, even on the first or last record.
    m_recordset->setCurrentIndex(std::clamp(recNo, 1, count) - 1);
    m_bof = m_eof = false;
    notify(TDataEvent::DataSetScroll);
}

void TADODataSet::First()
{
    if (!m_active)
        return;
    m_recordset->moveFirst();
    m_bof = true;
    m_eof = m_recordset->recordCount() == 0;
    notify(TDataEvent::DataSetScroll);
}

void TADODataSet::Last()
{
    if (!m_active)
        return;
    m_recordset->moveLast();
    m_eof = true;
    m_bof = m_recordset->recordCount() == 0;
    notify(TDataEvent::DataSetScroll);
}

void TADODataSet::Next()
{
    if (!m_active || m_recordset->recordCount() == 0)
        return;
    m_recordset->moveNext();
    m_bof = false;
    // Eof is read before the cursor is brought back, since the step back leaves the end position.
    // With 3 records, two calls from the first reach record 3 with Eof still false; the third call
    // sets Eof and stays on record 3.
    m_eof = m_recordset->eof();
    if (m_eof)
        m_recordset->moveLast(); // the cursor stays on the last record
    notify(TDataEvent::DataSetScroll);
}

void TADODataSet::Prior()
{
    if (!m_active || m_recordset->recordCount() == 0)
        return;
    m_recordset->movePrevious();
    m_eof = false;
    // Mirrors Next: Bof becomes true on the attempt to go before the first record, not on arriving
    // there.
    m_bof = m_recordset->bof();
    if (m_bof)
        m_recordset->moveFirst(); // the cursor stays on the first record
    notify(TDataEvent::DataSetScroll);
}

int TADODataSet::MoveBy(int distance)
{
    const int count = RecordCount();
    if (count == 0 || distance == 0)
        return 0;
    const int from = int(m_recordset->currentIndex());
    // With 10 records, index 7 and distance 5, the target 12 is clamped to 9, Eof is set and 2 is
    // returned. A move that lands exactly on index 9 leaves Eof false.
    const int to = std::clamp(from + distance, 0, count - 1);
    m_recordset->setCurrentIndex(to);
    m_bof = from + distance < 0;
    m_eof = from + distance > count - 1;
    notify(TDataEvent::DataSetScroll);
    return to - from;
}

TADODataSet::TBookmark TADODataSet::GetBookmark() const
{
    return m_active ? m_recordset->bookmark() : TBookmark();
}

void TADODataSet::GotoBookmark(const TBookmark& bookmark)
{
    if (!m_active)
        throw EDatabaseError(QStringLiteral("%1: the data set is closed").arg(objectName()));
    // Comes before the marks change, so a bookmark that raises leaves them alone and sends no
    // event.
    m_recordset->setBookmark(bookmark);
    m_bof = m_eof = false;
    notify(TDataEvent::DataSetScroll);
}

bool TADODataSet::BookmarkValid(const TBookmark& bookmark) const
{
    return m_active && m_recordset->indexOf(bookmark) >= 0;
}

bool TADODataSet::Locate(const QString& keyFields, const Variant& keyValues, TLocateOptions options)
{
    if (!m_active)
        return false;
    // Callers locate many keys in the same fields (a find, pruning
    // selections): the field list is parsed once.
    if (keyFields != m_keyFieldsText || m_keyFields.empty()) {
        // Built aside and moved in when complete: an unknown name raises from the loop and leaves
        // the cached list and its text matching each other. Empty parts are skipped, so "a;;b"
        // gives two fields.
        std::vector<int> parsed;
        for (const QString& part : keyFields.split(u';')) {
            const QString name = part.trimmed();
            if (name.isEmpty())
                continue;
            const int index = m_recordset->fieldIndex(name);
            if (index < 0)
                fieldNotFound(name);
            parsed.push_back(index);
        }
        m_keyFields = std::move(parsed);
        m_keyFieldsText = keyFields;
    }
    const std::vector<int>& fields = m_keyFields;
    if (fields.empty() || m_recordset->recordCount() == 0)
        return false;
    // One field takes a single value, several take an array of as many.
    if (fields.size() == 1 ? keyValues.isArray()
                           : !keyValues.isArray() || keyValues.count() != qsizetype(fields.size()))
        return false;
    // Keys already of their fields' kinds (the usual case) are looked up
    // where they stand (an array's items lie side by side): copying a text
    // key would touch its shared count twice per lookup, and those locked
    // writes hold up a run of lookups.
    std::span<const Variant> keys(fields.size() == 1 ? &keyValues : &keyValues.at(0), fields.size());
    bool asTheyAre = true;
    for (size_t k = 0; k < fields.size() && asTheyAre; ++k)
        asTheyAre = DataTypes::fitsAsItIs(keys[k], m_recordset->field(fields[k]).type);
    // Declared outside the block because keys may point into it until the search is done. Up to
    // four converted keys need no heap allocation for the array.
    QVarLengthArray<Variant, 4> converted;
    if (!asTheyAre) {
        // One misfit key causes all of them to be converted, since the search takes a single
        // contiguous span.
        for (size_t k = 0; k < fields.size(); ++k) {
            const FieldDef& f = m_recordset->field(fields[k]);
            bool ok = false;
            converted.push_back(DataTypes::coerce(keys[k], f.type, f.numericScale, &ok));
            if (!ok)
                return false; // a value that cannot be in this field is not there
        }
        // Taken after the loop, as growing past four items moves the array.
        keys = std::span<const Variant>(converted.constData(), size_t(converted.size()));
    }
    const Qt::CaseSensitivity cs
        = options.testFlag(loCaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive;
    const qsizetype row = options.testFlag(loPartialKey) ? m_recordset->findPartial(fields, keys, cs)
                                                         : m_recordset->find(fields, keys, cs);
    if (row < 0)
        return false;
    // Reached only on a match; the failing returns above leave cursor and marks untouched and send
    // no event.
    m_recordset->setCurrentIndex(row);
    m_bof = m_eof = false;
    notify(TDataEvent::DataSetScroll);
    return true;
}

void TADODataSet::Delete()
{
    if (!m_active || m_recordset->recordCount() == 0) {
        const QString prefix = objectName().isEmpty() ? QString() : objectName() + QStringLiteral(": ");
        throw EDatabaseError(
            prefix + QStringLiteral("Cannot perform this operation on a closed or empty dataset"));
    }
    m_recordset->deleteCurrent();
    // Deleting record 5 of 5 leaves the cursor past the end, and this makes record 4 current. When
    // no records remain, both marks become true below.
    if (m_recordset->eof() && m_recordset->recordCount() > 0)
        m_recordset->moveLast(); // the last record went: its predecessor is current
    m_bof = m_eof = m_recordset->recordCount() == 0;
    notify(TDataEvent::DataSetChanged);
}

QString TADODataSet::Sort() const
{
    // While closed, the expression waiting for the next open takes precedence over the one the
    // record set still has.
    if (!m_active && m_sortPending)
        return m_sortWhenOpened;
    return m_recordset ? m_recordset->sort() : QString();
}

void TADODataSet::setSort(const QString& expression)
{
    if (!m_active) {
        // Kept for the next open: a reload that brought no record set must
        // not turn re-applying the list's sort into an error.
        m_sortWhenOpened = expression;
        m_sortPending = true;
        return;
    }
    // If the expression raises, the lines below do not run: the marks stay and no event is sent.
    m_recordset->setSort(expression);
    m_recordset->moveFirst();
    m_bof = true;
    m_eof = m_recordset->recordCount() == 0;
    notify(TDataEvent::DataSetChanged);
}

// Needs a record set; both callers check m_active first, which is true only when there is one.
// m_filter keeps its text while filtering is off, so switching it on again applies the same
// expression.
void TADODataSet::applyFilter()
{
    m_recordset->setFilter(m_filtered ? m_filter : QString());
    m_recordset->moveFirst();
    m_bof = true;
    m_eof = m_recordset->recordCount() == 0;
    notify(TDataEvent::DataSetChanged);
}

void TADODataSet::setFilter(const QString& expression)
{
    if (m_active && m_filtered) {
        // Kept so that Filter() goes back to the earlier expression when the new one raises.
        const QString previous = m_filter;
        m_filter = expression;
        try {
            applyFilter();
        } catch (...) {
            m_filter = previous;
            throw;
        }
        return;
    }
    // Closed or unfiltered, the text is stored unchecked. An expression that does not parse can
    // raise later, from setFiltered or on opening.
    m_filter = expression;
}

void TADODataSet::setFiltered(bool filtered)
{
    if (filtered == m_filtered)
        return;
    m_filtered = filtered;
    if (m_active) {
        try {
            applyFilter();
        } catch (...) {
            // The early return rules out equal values, so !filtered is exactly the state before
            // the call.
            m_filtered = !filtered;
            throw;
        }
    }
}
