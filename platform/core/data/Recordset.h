#pragma once

#include "platform/core/Variant.h"

#include <QByteArrayView>
#include <QList>
#include <QString>

#include <initializer_list>
#include <memory>
#include <span>
#include <vector>

class FilterExpression;
class RecordStore;
class RecordView;
class TextInterner;

// The type of a record-set field, as an ADO client cursor names it.
enum class DataType {
    Empty,
    Boolean,
    TinyInt, // 8-bit signed
    UnsignedTinyInt, // 8-bit unsigned
    SmallInt, // 16-bit signed
    UnsignedSmallInt, // 16-bit unsigned
    Integer, // 32-bit signed
    UnsignedInt, // 32-bit unsigned
    BigInt, // 64-bit signed
    Single,
    Double,
    Currency, // fixed point, 4 decimals
    Numeric, // BCD: precision and numeric scale apply
    Decimal, // BCD: precision and numeric scale apply
    Date, // date and time as an OLE date (variant date)
    DBDate, // date only
    DBTime, // time of day only
    DBTimeStamp, // date and time
    Char, // fixed-length narrow text
    VarChar, // narrow text
    WChar, // fixed-length wide text
    VarWChar, // wide text
    LongVarWChar,
    Guid, // held as its text "{...}"
};

// What a field of a record set is: its name, type, and the numeric
// precision and scale (decimal places) of BCD fields. A hidden field is part
// of the rows (a key, say) but not meant to be shown.
struct FieldDef
{
    QString name;
    DataType type = DataType::VarWChar;
    int precision = 0; // total digits of numbers; 0 = the type's default
    int numericScale = 0; // decimals of Numeric, Decimal (and 4 for Currency)
    int definedSize = 0; // maximum length of text; 0 = unlimited
    bool hidden = false;
    bool nullable = true;

    bool operator==(const FieldDef&) const = default;
};

namespace DataTypes {
bool isInteger(DataType type);
bool isFloat(DataType type);
bool isBcd(DataType type); // Numeric, Decimal
bool isNumber(DataType type); // integer, float, currency or BCD
bool isDate(DataType type);
bool isText(DataType type);
// The range of an integer type; false for other types.
bool integerRange(DataType type, qint64* low, qint64* high);
// The value made to fit a field of this type: text is read whole ("12a" is
// no integer), integers are range-checked, a decimal keeps its digits (no
// rounding to the scale). Null and Empty give Null. ok tells whether it
// fitted; when it did not, the result is Null.
Variant coerce(const Variant& value, DataType type, int numericScale, bool* ok);
// Whether the value already fits a field of this type as it stands (text in
// a text field, an integer in range in an integer field): coerce would give
// it back unchanged.
bool fitsAsItIs(const Variant& value, DataType type);
} // namespace DataTypes

// A position in a record set's rows that survives sorting and filtering and
// that its clones share. Invalid when default-constructed.
struct Bookmark
{
    qint64 row = -1;
    bool isValid() const { return row >= 0; }
    bool operator==(const Bookmark&) const = default;
};

// An in-memory record set, shaped like an ADO client cursor: typed fields,
// rows, a current position with BOF and EOF, a Filter and a Sort expression
// that decide which rows it shows in which order, bookmarks and delete.
// Clones share the rows (and see deletes made through any of them) but keep
// their own filter, sort and position; a clone is read-only.
//
// Positions: absolutePosition() is 1-based in the current filter and sort
// order, 0 when at BOF or EOF, as ADO's AbsolutePosition. valueAt() reads by
// a 0-based index in the same order, in constant time, for a grid model.
//
// Filter and Sort expressions raise EDatabaseError naming the position where
// they do not parse; the record set then keeps its previous filter or sort.
class Recordset
{
public:
    explicit Recordset(QList<FieldDef> fields);
    ~Recordset();
    Recordset(const Recordset&) = delete;
    Recordset& operator=(const Recordset&) = delete;

    static std::shared_ptr<Recordset> create(QList<FieldDef> fields);
    // For the XML reader: a record set over rows it built in place.
    static std::shared_ptr<Recordset> adopt(std::shared_ptr<RecordStore> store);

    // Building: appends a row in field order. A value is made to fit its
    // field's type (DataTypes::coerce); one that does not fit raises
    // EDatabaseError and nothing is appended. Not allowed on a clone.
    void addRow(std::span<const Variant> values);
    void addRow(std::initializer_list<Variant> values)
    {
        addRow(std::span<const Variant>(values.begin(), values.size()));
    }
    // Appends a row without checking: values are already of the field types.
    void addRowUnchecked(std::span<const Variant> values);
    void addRowUnchecked(std::initializer_list<Variant> values)
    {
        addRowUnchecked(std::span<const Variant>(values.begin(), values.size()));
    }
    void reserve(qsizetype rows);
    // Appends the rows of a record-set XML document with the same fields: a
    // batch of a list that streams in. A fault raises EDatabaseError as
    // RecordsetXml::read does, and appends no row. Not allowed on a clone.
    void appendBatch(QByteArrayView utf8);

    // Fields.
    const QList<FieldDef>& fields() const;
    int fieldCount() const;
    int fieldIndex(const QString& name) const; // ignoring case; -1 when none
    const FieldDef& field(int index) const;

    // Rows in the current filter and sort order.
    qsizetype recordCount() const;
    Variant valueAt(qsizetype index, int field) const; // 0-based index; Null when out of range
    Bookmark bookmarkAt(qsizetype index) const;
    // 0-based index of a bookmarked row in the current order, -1 when the
    // row is deleted or filtered out.
    qsizetype indexOf(Bookmark bookmark) const;

    // The current record.
    bool bof() const;
    bool eof() const;
    Variant value(int field) const; // of the current record; Null at BOF/EOF
    Variant value(const QString& fieldName) const; // EDatabaseError if no such field
    void moveFirst();
    void moveLast();
    void moveNext();
    void movePrevious();
    qsizetype absolutePosition() const;
    void setAbsolutePosition(qsizetype position); // 1..recordCount(); else EDatabaseError
    Bookmark bookmark() const; // of the current record; invalid at BOF/EOF
    void setBookmark(Bookmark bookmark); // EDatabaseError when not in the current rows
    // Deletes the current record from the shared rows (clones no longer see
    // it). The cursor moves to the record that followed it, or to EOF when it
    // was the last. Raises EDatabaseError on a clone or at BOF/EOF. A run of
    // deletes costs constant time each (no row is moved).
    void deleteCurrent();

    // The 0-based index of the first row in the current order whose fields
    // equal the values (already of the fields' types, see DataTypes::coerce),
    // text compared with or without case; -1 when none. Served by a hash
    // index over the shared rows, made at the first call for these fields.
    qsizetype find(
        const std::vector<int>& fields, std::span<const Variant> values, Qt::CaseSensitivity cs) const;
    // As find, but a text field's value matches every text that begins with
    // it; by a pass over the rows, as a prefix has no index.
    qsizetype findPartial(
        const std::vector<int>& fields, std::span<const Variant> values, Qt::CaseSensitivity cs) const;

    QString filter() const;
    void setFilter(const QString& expression);
    QString sort() const;
    void setSort(const QString& expression);

    bool isReadOnly() const;
    // A read-only clone: same rows, no filter, no sort, on its first record.
    std::shared_ptr<Recordset> clone() const;

    // The rows of the shared store that are not deleted, whatever the filter.
    qsizetype storedRowCount() const;

    // Internal, for the data set: position by 0-based index in the current
    // order; -1 is BOF, recordCount() is EOF.
    qsizetype currentIndex() const;
    void setCurrentIndex(qsizetype index);
    // Internal, for checks of the data layer: the shared rows.
    const RecordStore& store() const { return *m_store; }

private:
    Recordset(std::shared_ptr<RecordStore> store, bool readOnly);
    void refreshIfStale() const;

    std::shared_ptr<RecordStore> m_store;
    std::unique_ptr<RecordView> m_view;
    // The text fields' values met in the batches appended (appendBatch).
    std::unique_ptr<std::vector<TextInterner>> m_batchTexts;
    bool m_readOnly = false;
};

using RecordsetPtr = std::shared_ptr<Recordset>;
