// The list frame's find: the conditions of the filter condition dialog narrow
// the loaded list in place. Records that fail a condition are deleted from
// the data set only; a refresh brings the full list back.

#include "framework/Base_ListFrame.h"

#include "framework/BaseListFrame_Select.h"
#include "framework/ListFreeze.h"
#include "module/host/Qlcalendar.h"
#include "module/host/Qlctrls.h"
#include "module/host/Qldateutils.h"
#include "module/host/Qlwaitform.h"
#include "platform/core/data/TADODataSet.h"
#include "platform/core/data/TDataSource.h"
#include "platform/widgets/CurrencyEdit.h"
#include "platform/widgets/Edit.h"
#include "platform/widgets/grid/ColumnEh.h"
#include "platform/widgets/grid/DBGridEh.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace {

const QString KindString = QStringLiteral("string");
const QString KindNumber = QStringLiteral("number");
const QString KindDate = QStringLiteral("date");
// What the wait window says while the scan runs.
const QString FindingText = QStringLiteral("正在努力为您筛选数据，请稍候...");

// The platform's Trim: blanks and control characters at both ends.
QString TrimBlanks(const QString& text)
{
    qsizetype first = 0, last = text.size();
    while (first < last && text.at(first).unicode() <= ' ')
        ++first;
    while (last > first && text.at(last - 1).unicode() <= ' ')
        --last;
    return first == 0 && last == text.size() ? text : text.mid(first, last - first);
}

// One side of a comparison as MatchCondition reads it: trimmed, and without
// dashes when they are stripped (dates then read as yyyymmdd).
QString Normalised(const QString& text, bool stripDashes)
{
    QString result = TrimBlanks(text);
    if (stripDashes && result.contains(u'-'))
        result.remove(u'-');
    return result;
}

// A condition with its value read once, for testing many cell texts.
struct Condition
{
    Condition(const QString& value, const QString& operatorCode, bool stripDashes)
        : value(Normalised(value, stripDashes)), stripDashes(stripDashes)
    {
        bool ok = false;
        code = operatorCode.toInt(&ok);
        if (!ok)
            code = 99;
        if (code == 6 || code == 7)
            number = Variant(this->value).toDouble(&numberOk);
    }

    bool Holds(const QString& cellText) const
    {
        const QString cell = Normalised(cellText, stripDashes);
        switch (code) {
        case 0:
            return cell == value;
        case 1:
            return cell != value;
        case 2:
            return !value.isEmpty() && cell.startsWith(value);
        case 3:
            return cell.endsWith(value);
        case 4:
            return !value.isEmpty() && cell.contains(value);
        case 5:
            return value.isEmpty() || !cell.contains(value);
        case 6:
        case 7: {
            bool ok = false;
            const double cellNumber = Variant(cell).toDouble(&ok);
            return ok && HoldsNumber(cellNumber);
        }
        default:
            return true;
        }
    }

    bool ComparesNumbers() const { return code == 6 || code == 7; }
    // A greater-than or less-than condition on a cell that is a number.
    bool HoldsNumber(double cellNumber) const
    {
        if (!numberOk)
            return false;
        return code == 6 ? cellNumber > number : cellNumber < number;
    }

    QString value;
    bool stripDashes;
    int code = 99;
    double number = 0;
    bool numberOk = false;
};

// The field kind of an offered field: what its value editor and comparison
// are. A column that shows pick-list texts is compared by text.
QString FieldKind(TFieldType type, bool hasPickList)
{
    switch (type) {
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftLargeint:
    case TFieldType::ftFloat:
    case TFieldType::ftBCD:
    case TFieldType::ftFMTBcd:
        return hasPickList ? KindString : KindNumber;
    case TFieldType::ftDate:
    case TFieldType::ftTime:
    case TFieldType::ftDateTime:
        return KindDate;
    default:
        return KindString;
    }
}

// The text of a field value that a condition of the kind compares with, in
// the same form as the value the dialog's editor gives: numbers as the
// number editor writes them (so 12.50 and 12.5 are the same number), dates
// as their day in year-month-day form (a time of day does not count).
QString CellText(const Variant& value, const QString& kind)
{
    if (value.isNullOrEmpty())
        return QString();
    if (kind == KindNumber)
        return Variant(value.toDouble()).toString();
    if (kind == KindDate)
        return qlDateToStr(value.toDateTime());
    return value.toString();
}

// Whole numbers below this size have a number text (CellText) that reads
// back as the same number, so the scan may compare them without the text.
constexpr qint64 ExactNumberText = 1000000000000000;

// One dialog row, ready for the scan.
struct RowTest
{
    RowTest(int field, QString kind, bool pickList, Condition condition)
        : field(field), kind(std::move(kind)), pickList(pickList), condition(std::move(condition))
    {
    }

    // For a pick-list column: the collected keys, ";"-separated.
    void SetKeys(const QString& collected)
    {
        keys = u';' + collected;
        // A stored whole number passes when its text is one of the keys, so
        // the keys that are the text of a whole number are kept as numbers.
        for (QStringView key : QStringView(collected).split(u';', Qt::SkipEmptyParts)) {
            bool ok = false;
            const qint64 n = key.toLongLong(&ok);
            if (ok && key == QString::number(n))
                wholeKeys.push_back(n);
        }
    }

    bool Passes(const Variant& value) const
    {
        const bool whole = value.type() == Variant::Type::Int;
        if (!pickList) {
            if (whole && kind == KindNumber && condition.ComparesNumbers() && value.toInt() < ExactNumberText
                && value.toInt() > -ExactNumberText)
                return condition.HoldsNumber(double(value.toInt()));
            return condition.Holds(CellText(value, kind));
        }
        if (whole)
            return std::find(wholeKeys.begin(), wholeKeys.end(), value.toInt()) != wholeKeys.end();
        // The stored key passes when it is one of the collected keys: the
        // key and ";" after the start of the list or after a ";".
        const QString key = value.toString();
        return keys.contains(QString(u';' + key + u';'));
    }

    int field; // index of the data-set field
    QString kind;
    bool pickList;
    Condition condition; // for a column without pick list
    QString keys; // ";" + the collected keys
    std::vector<qint64> wholeKeys;
};

// The fields the dialog offers: by the item index of a field selector, the
// grid column each stands for and its field kind.
struct OfferedFields
{
    std::vector<int> ColumnMap;
    QStringList kinds;
    int count = 0;
};

// Offers the dialog the grid's shown field columns, in grid order: visible,
// not a tick-box column, and naming a field of the data set.
OfferedFields OfferFields(TSelectForm& dialog, TDBGridColumnsEh* columns, TADODataSet* dataSet)
{
    OfferedFields offered;
    offered.ColumnMap.assign(size_t(columns->Count()) + 1, -1);
    offered.kinds = QStringList(columns->Count() + 1);
    for (int j = 0; j < columns->Count(); ++j) {
        TColumnEh* column = columns->Items(j);
        TField* field
            = column->Visible() && !column->Checkboxes() ? dataSet->FindField(column->FieldName()) : nullptr;
        if (!field)
            continue;
        offered.ColumnMap[size_t(offered.count)] = j;
        offered.kinds[offered.count] = FieldKind(field->DataType(), !column->PickList().isEmpty());
        for (int n = 1; n <= TSelectForm::MaxRows; ++n) {
            dialog.FieldBox(n)->AddItemValue(column->Title().Caption(), column->FieldName());
            dialog.FieldBox(n)->SetItemIndex(0);
        }
        ++offered.count;
    }
    dialog.SetFieldKinds(offered.kinds);
    return offered;
}

// The value a dialog row compares with, as its kind's editor gives it.
QString ConditionValue(const TSelectForm& dialog, int n, const QString& kind)
{
    if (kind == KindNumber)
        return Variant(dialog.NumberEdit(n)->Value()).toString();
    if (kind == KindDate)
        return dialog.DateEdit(n)->Checked() ? qlDateToStr(dialog.DateEdit(n)->DateValue().toDateTime())
                                             : QString();
    return dialog.TextEdit(n)->Text();
}

// The dialog's rows 1 to RowCount as tests, in row order. A row whose field
// the data set no longer has (the modal run lets other work happen) is left
// out.
std::vector<RowTest> ReadConditions(
    const TSelectForm& dialog, const OfferedFields& offered, TDBGridEh* grid, TADODataSet* dataSet)
{
    std::vector<RowTest> tests;
    for (int n = 1; n <= dialog.RowCount(); ++n) {
        const int item = dialog.FieldBox(n)->ItemIndex();
        if (item < 0 || item >= offered.count)
            continue;
        const int columnIndex = offered.ColumnMap[size_t(item)];
        TColumnEh* column = grid->Columns()->Items(columnIndex);
        TField* field = column ? dataSet->FindField(column->FieldName()) : nullptr;
        if (!field)
            continue;
        const QString& kind = offered.kinds.at(item);
        const QString code = dialog.OperatorBox(n)->Value();
        // A pick list stands for stored keys only beside a key list; without
        // one the column shows the stored value, and that is what is matched.
        const bool pickList = !column->PickList().isEmpty() && !column->KeyList().isEmpty();
        RowTest test(field->Index(), kind, pickList,
            Condition(ConditionValue(dialog, n, kind), code, kind == KindDate));
        // The keys depend on the condition alone, not on the record: they
        // are collected once for the whole scan.
        if (pickList) {
            QString keys;
            TBaseListFrame::CollectPickListKeys(grid, columnIndex, dialog.TextEdit(n)->Text(), code, keys);
            test.SetKeys(keys);
        }
        tests.push_back(std::move(test));
    }
    return tests;
}

bool PassesAll(const std::vector<RowTest>& tests, const TADODataSet* dataSet)
{
    return std::all_of(tests.begin(), tests.end(),
        [dataSet](const RowTest& test) { return test.Passes(dataSet->FieldValue(test.field)); });
}

// Deletes every record that fails a test, from the last record to the
// first, so that a deletion never skips a record; a passing record met
// again after a deletion passes again. False when the user cancelled part
// way.
bool ApplyConditions(TADODataSet* dataSet, const std::vector<RowTest>& tests)
{
    dataSet->Last();
    const int total = dataSet->RecordCount();
    WaitJob job(FindingText, total);
    while (!dataSet->Bof()) {
        // The records behind the cursor are done.
        if (!job.step(total - dataSet->RecNo()))
            return false;
        if (PassesAll(tests, dataSet))
            dataSet->Prior();
        else
            dataSet->Delete();
    }
    return true;
}

} // namespace

bool TBaseListFrame::MatchCondition(
    const QString& Value, const QString& CellText, const QString& OperatorCode, bool StripDashes)
{
    return Condition(Value, OperatorCode, StripDashes).Holds(CellText);
}

void TBaseListFrame::CollectPickListKeys(
    TDBGridEh* Grid, int ColumnIndex, const QString& Value, const QString& OperatorCode, QString& Keys)
{
    Keys.clear();
    TColumnEh* column = Grid ? Grid->Columns()->Items(ColumnIndex) : nullptr;
    if (!column)
        return;
    const Condition condition(Value, OperatorCode, false);
    const QStringList& picks = column->PickList();
    const QStringList& keys = column->KeyList();
    // An entry without a key has no stored value to collect.
    const qsizetype count = std::min(picks.size(), keys.size());
    for (qsizetype i = 0; i < count; ++i) {
        if (condition.Holds(picks.at(i)))
            Keys += keys.at(i) + u';';
    }
}

void TBaseListFrame::acFindExecute(QObject*)
{
    CompleteLoad();
    TADODataSet* dataSet = OpenDataSet();
    if (!dataSet || dataSet->IsEmpty() || DBGridEh1->Columns()->Count() == 0)
        return;

    std::unique_ptr<TSelectForm> dialog(TForm::Create<TSelectForm>(nullptr));
    const OfferedFields offered = OfferFields(*dialog, DBGridEh1->Columns(), dataSet);
    // With no field to state a condition on there is nothing to ask.
    if (offered.count == 0)
        return;
    dialog->zd1Change(dialog->zd1);
    if (dialog->ShowModal() != mrOk)
        return;

    // The modal run lets other work happen; the list may have changed.
    dataSet = OpenDataSet();
    if (!dataSet || dataSet->IsEmpty())
        return;
    const std::vector<RowTest> tests = ReadConditions(*dialog, offered, DBGridEh1, dataSet);

    // Display updates are off first, so that moving to the end does not
    // repaint either.
    const int total = FFindTotal >= 0 ? FFindTotal : dataSet->RecordCount();
    ListFreeze freeze(dataSet);
    freeze.ShowWait(FindingText);
    if (!ApplyConditions(dataSet, tests)) {
        // A list narrowed part of the way would show rows that fail the
        // conditions as if they passed: the whole list comes back instead.
        // (Every row comes back, and every tick stays.)
        freeze.End();
        RefreshList();
        return;
    }
    // A ticked row that the find took away must not stay ticked, where the
    // user can no longer see it but a batch action would take it.
    const int recNo = dataSet->RecNo();
    PruneSelects();
    if (!dataSet->IsEmpty())
        dataSet->setRecNo(std::max(recNo, 1));
    freeze.End(QStringLiteral("筛选数据成功"));
    FFindTotal = total;
    emit FindChanged();
}
