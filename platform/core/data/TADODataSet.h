#pragma once

#include "platform/core/data/Recordset.h"

#include <QFlags>
#include <QList>
#include <QObject>
#include <QString>

#include <memory>
#include <vector>

class TADODataSet;

// The type of a data-set field, as the component library names it.
enum class TFieldType {
    ftUnknown,
    ftString,
    ftSmallint,
    ftInteger,
    ftWord,
    ftBoolean,
    ftFloat,
    ftCurrency,
    ftBCD,
    ftDate,
    ftTime,
    ftDateTime,
    ftAutoInc,
    ftWideString,
    ftLargeint,
    ftFMTBcd,
    ftGuid,
    ftWideMemo,
};

// A field definition of an open data set: its name, type, size, precision
// and whether the record set marks it as a hidden column.
class TFieldDef
{
public:
    QString Name;
    TFieldType DataType = TFieldType::ftUnknown;
    int Size = 0; // text length, or decimals of a BCD field
    int Precision = 0; // digits of a BCD field
    bool HiddenCol = false;
    int FieldNo = 0; // 1-based
};

// A field of an open data set: reads the data set's current record.
// Valid while the data set stays open on the same record set.
class TField
{
public:
    QString FieldName() const { return m_def.Name; }
    TFieldType DataType() const { return m_def.DataType; }
    int Index() const { return m_def.FieldNo - 1; }
    int Size() const { return m_def.Size; }

    // The current record's value; with BCD handling off a decimal arrives
    // as a floating-point number. Null at BOF/EOF of an empty data set.
    Variant Value() const;
    bool IsNull() const { return Value().isNullOrEmpty(); }
    QString AsString() const { return Value().toString(); }
    qint64 AsInteger() const { return Value().toInt(); }
    double AsFloat() const { return Value().toDouble(); }
    bool AsBoolean() const { return Value().toBool(); }

private:
    friend class TADODataSet;
    TField(TADODataSet* dataSet, TFieldDef def) : m_dataSet(dataSet), m_def(std::move(def)) { }
    TADODataSet* m_dataSet;
    TFieldDef m_def;
};

enum TLocateOption { loCaseInsensitive = 0x1, loPartialKey = 0x2 };
Q_DECLARE_FLAGS(TLocateOptions, TLocateOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TLocateOptions)

// What changed in a data set, as its data source passes it on.
enum class TDataEvent {
    ActiveChanged, // opened or closed: fields and rows are new
    DataSetChanged, // rows changed (filter, sort, delete, a new record set)
    DataSetScroll, // only the current record moved
};

// The data set component over a record set (an ADO data set in spirit):
// attach a record set, open it, walk and locate records, delete, filter and
// sort. The component name (objectName) prefixes its field-not-found errors.
//
// It emits changed() once per change (see TDataEvent) unless its controls
// are disabled; while disabled it remembers the largest change and emits it
// once when the last EnableControls comes. Data sources relay it.
//
// Record numbers (RecNo) are 1-based in the current filter and sort order.
class TADODataSet : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool Active READ Active WRITE setActive)
    Q_PROPERTY(QString Filter READ Filter WRITE setFilter)
    Q_PROPERTY(bool Filtered READ Filtered WRITE setFiltered)
    Q_PROPERTY(QString Sort READ Sort WRITE setSort)
    Q_PROPERTY(bool EnableBCD READ EnableBCD WRITE setEnableBCD)
public:
    using TBookmark = Bookmark;

    explicit TADODataSet(QObject* owner = nullptr);
    ~TADODataSet() override;

    // The record set. Setting one opens the data set on it (a null one
    // closes it), as assigning an ADO data set's Recordset does.
    RecordsetPtr Recordset() const { return m_recordset; }
    void setRecordset(RecordsetPtr recordset);
    // Adds a batch of a list that streams in (Recordset::appendBatch) and
    // tells the controls; the current record stays.
    void AppendBatch(QByteArrayView utf8);

    bool Active() const { return m_active; }
    void setActive(bool active);
    void Open() { setActive(true); }
    void Close() { setActive(false); }

    // With BCD handling off (EnableBCD false) decimal fields are ftFloat
    // fields and their values doubles. Takes effect at the next open.
    bool EnableBCD() const { return m_enableBCD; }
    void setEnableBCD(bool enable) { m_enableBCD = enable; }

    // Fields of the open data set.
    const QList<TFieldDef>& FieldDefs() const { return m_fieldDefs; }
    int FieldCount() const { return int(m_fields.size()); }
    TField* Fields(int index) const;
    TField* FindField(const QString& name) const; // ignoring case; nullptr when none
    TField* FieldByName(const QString& name) const; // EDatabaseError::fieldNotFound when none

    // Cursor. A closed data set is empty, at Bof and Eof.
    int RecordCount() const;
    bool IsEmpty() const { return RecordCount() == 0; }
    int RecNo() const; // 0 when there is no current record
    void setRecNo(int recNo);
    bool Bof() const { return m_bof; }
    bool Eof() const { return m_eof; }
    void First();
    void Last();
    void Next();
    void Prior();
    int MoveBy(int distance); // the distance moved
    TBookmark GetBookmark() const;
    void GotoBookmark(const TBookmark& bookmark); // EDatabaseError when gone
    bool BookmarkValid(const TBookmark& bookmark) const;

    // Moves to the first record whose key fields (";"-separated) equal the
    // values: one value for one field, a variant array of as many values for
    // several. A value that does not fit the key's shape or a field's type is
    // simply not found. loPartialKey: text fields match by their beginning.
    // Returns whether one was found; the cursor stays when not.
    bool Locate(const QString& keyFields, const Variant& keyValues, TLocateOptions options = {});

    // Deletes the current record; the cursor goes to the record that took
    // its place, or to the new last one. EDatabaseError when empty.
    void Delete();

    QString Sort() const;
    // EDatabaseError when malformed. On a closed data set the expression is
    // kept and applied when it opens.
    void setSort(const QString& expression);
    QString Filter() const { return m_filter; }
    void setFilter(const QString& expression);
    bool Filtered() const { return m_filtered; }
    void setFiltered(bool filtered);

    void DisableControls();
    void EnableControls();
    bool ControlsDisabled() const { return m_disableCount > 0; }

    // For a grid model: the value at (0-based row in the current order,
    // field index), in constant time; with BCD handling off decimals as
    // doubles.
    Variant ValueAt(int row, int field) const;
    // The value of a field of the current record.
    Variant FieldValue(int field) const;

signals:
    void changed(TDataEvent event);

private:
    void buildFields();
    void applyFilter();
    void notify(TDataEvent event);
    Variant adapt(const Variant& value, int field) const;
    [[noreturn]] void fieldNotFound(const QString& name) const;

    RecordsetPtr m_recordset;
    bool m_active = false;
    bool m_enableBCD = true;
    QList<TFieldDef> m_fieldDefs;
    std::vector<std::unique_ptr<TField>> m_fields;
    QString m_filter;
    QString m_sortWhenOpened;
    bool m_sortPending = false;
    bool m_filtered = false;
    bool m_bof = true;
    bool m_eof = true;
    int m_disableCount = 0;
    QString m_keyFieldsText; // the last key field list given to Locate, parsed

    std::vector<int> m_keyFields;
    bool m_pending = false;
    TDataEvent m_pendingEvent = TDataEvent::DataSetScroll;
};
