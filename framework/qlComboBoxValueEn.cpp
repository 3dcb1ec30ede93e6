#include "framework/qlComboBoxValueEn.h"

#include "platform/core/Gbk.h"
#include "platform/core/data/TADODataSet.h"
#include "platform/widgets/Application.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScopeGuard>
#include <QScopedValueRollback>

void TComboValues::SetStrings(int index, const QString& value)
{
    m_list[index] = value;
    Changed();
}

int TComboValues::Add(const QString& value)
{
    m_list.append(value);
    Changed();
    return Count() - 1;
}

void TComboValues::Insert(int index, const QString& value)
{
    m_list.insert(index, value);
    Changed();
}

void TComboValues::Delete(int index)
{
    m_list.removeAt(index);
    Changed();
}

void TComboValues::Clear()
{
    if (m_list.isEmpty())
        return;
    m_list.clear();
    Changed();
}

int TComboValues::IndexOf(const QString& value) const
{
    for (int i = 0; i < Count(); ++i) {
        if (m_list.at(i).compare(value, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

void TComboValues::Assign(const QStringList& values)
{
    m_list = values;
    Changed();
}

void TComboValues::EndUpdate()
{
    if (m_updates == 0 || --m_updates > 0 || !m_changedInUpdate)
        return;
    m_changedInUpdate = false;
    m_owner->ValuesChanged();
}

void TComboValues::Changed()
{
    if (m_updates > 0)
        m_changedInUpdate = true;
    else
        m_owner->ValuesChanged();
}

TqlComboBoxValueW::TqlComboBoxValueW(QWidget* owner) : TCustomComboBox(owner), m_values(this)
{
    SetDropDownCount(16);
}

bool TqlComboBoxValueW::LoadItems(const QString&)
{
    return true;
}

QString TqlComboBoxValueW::GetItemValue(int Index) const
{
    if (Index >= 0 && Index < m_values.Count() && !m_values[Index].isEmpty())
        return m_values[Index];
    if (Index >= 0 && Index < Items().Count())
        return Items()[Index];
    return QString();
}

QString TqlComboBoxValueW::Value() const
{
    int index = ItemIndex();
    if (HasEditPart()) {
        // The text decides: the selected item when its caption is the text
        // exactly, else the first item with that caption in any case.
        const QString text = Text();
        if (text.isEmpty())
            index = -1;
        else if (index < 0 || Items()[index] != text)
            index = Items().IndexOf(text);
    }
    // The entry itself, without falling back to the caption; an item with
    // no entry at all (fewer values than items) reads as empty too.
    return index >= 0 && index < m_values.Count() ? m_values[index] : QString();
}

void TqlComboBoxValueW::SetValue(const QString& value)
{
    QScopedValueRollback<bool> setting(FSettingValue, true);
    // Always the first item with the value, so that among items sharing a
    // value the selection settles on the first of them.
    int index = -1;
    for (int i = 0; i < Items().Count(); ++i) {
        if (GetItemValue(i) == value) {
            index = i;
            break;
        }
    }
    if (index == ItemIndex())
        return;
    SetItemIndex(index);
    if (OnChange.assigned())
        OnChange(this);
}

void TqlComboBoxValueW::ValuesChanged()
{
    if (FSynchronizing)
        return;
    QScopedValueRollback<bool> synchronizing(FSynchronizing, true);
    SetValue(Value());
}

void TqlComboBoxValueW::Clear()
{
    TCustomComboBox::Clear();
    m_values.Clear();
}

void TqlComboBoxValueW::SetReadOnly(bool value)
{
    if (value == m_readOnly)
        return;
    m_readOnly = value;
    // The edit part itself refuses changes too (paste and delete included).
    if (HasEditPart() && EditPart())
        EditPart()->setReadOnly(value);
    update();
}

void TqlComboBoxValueW::Change()
{
    if (FSettingValue || FSynchronizing)
        return;
    TCustomComboBox::Change();
    if (ItemIndex() >= 0)
        SetValue(GetItemValue(ItemIndex()));
}

void TqlComboBoxValueW::Click()
{
    if (FSettingValue)
        return;
    TCustomComboBox::Click();
    if (ItemIndex() >= 0)
        SetValue(GetItemValue(ItemIndex()));
}

void TqlComboBoxValueW::DropDown()
{
    if (FReloadPending && Items().Count() == 0) {
        LoadItems(QString());
        FReloadPending = false;
    }
    TCustomComboBox::DropDown();
    if (m_dropDownAutoWidth) {
        const QFontMetrics metrics(font());
        int w = width();
        for (int i = 0; i < Items().Count(); ++i)
            w = std::max(w, metrics.horizontalAdvance(Items()[i]) + 10);
        SetDroppedWidth(w);
    }
}

namespace {

bool IsDialogKey(int key)
{
    // Left to the form as the platform's dialog keys: moving between fields,
    // the default and the cancel button.
    return key == Qt::Key_Tab || key == Qt::Key_Backtab || key == Qt::Key_Return || key == Qt::Key_Enter
        || key == Qt::Key_Escape;
}

} // namespace

// The keys a read-only box refuses in its edit or list part: characters but
// the copy key (Ctrl+C), the keys that move the selection or open the list,
// and Alt combinations but Alt+F4. Keys without a character (the caret keys,
// Ctrl+Insert) pass; the edit part's own read-only state stops deleting and
// pasting.
bool TqlComboBoxValueW::RefusedKey(const QKeyEvent* event) const
{
    const int key = event->key();
    if (IsDialogKey(key))
        return false;
    if (event->modifiers() & Qt::AltModifier)
        return key != Qt::Key_F4;
    switch (key) {
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_F4:
        return true;
    default:
        break;
    }
    if ((event->modifiers() & Qt::ControlModifier) && key >= Qt::Key_A && key <= Qt::Key_Z)
        return key != Qt::Key_C;
    return key == Qt::Key_Backspace || !event->text().isEmpty();
}

bool TqlComboBoxValueW::PartEvent(TComboPart part, QEvent* event)
{
    if (!m_readOnly)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        // A click on the box or its arrow would open the list; clicks in the
        // edit part only place the caret.
        return part == cpControl && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
    case QEvent::Wheel:
        // Turning the wheel over the box would step through the items.
        return part == cpControl;
    case QEvent::KeyPress: {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Qt hands the keys of the edit part to the box itself, so with an
        // edit part the box's keys are the edit part's; without one, the box
        // takes no key but the dialog keys.
        if (part == cpControl && !HasEditPart())
            return !IsDialogKey(key->key());
        return RefusedKey(key);
    }
    default:
        return false;
    }
}

TqlComboBoxValueEn::TqlComboBoxValueEn(QWidget* owner)
    : TqlComboBoxValueW(owner), m_searchDataSet(new TADODataSet(nullptr))
{
    SetText(QString());
}

TqlComboBoxValueEn::~TqlComboBoxValueEn()
{
    delete m_searchDataSet;
}

QString TqlComboBoxValueEn::SearchFilter(const QStringList& captionFields, const QString& text)
{
    if (text.isEmpty())
        return QString();
    QString literal = text;
    literal.replace(QLatin1Char('\''), QLatin1String("''"));
    QStringList conditions;
    for (const QString& field : captionFields) {
        if (!field.isEmpty())
            conditions << QLatin1Char('(') + field + QLatin1String(" like '%") + literal
                    + QLatin1String("%')");
    }
    return conditions.join(QLatin1String(" or "));
}

bool TqlComboBoxValueEn::LoadItems(const QString& Filter)
{
    if (!m_connecttDBQuery) {
        const QString expression = SearchFilter(CaptionFields, Filter);
        m_searchDataSet->setFiltered(false);
        m_searchDataSet->setFilter(expression);
        m_searchDataSet->setFiltered(true);
    }
    FillItems();
    return true;
}

namespace {

// The caption of the data set's current record: the caption fields' texts
// joined by blanks.
QString CaptionOf(const std::vector<TField*>& fields)
{
    QString caption;
    for (const TField* field : fields) {
        const QString text = field->AsString();
        if (caption.isEmpty())
            caption = text;
        else
            caption += QLatin1Char(' ') + text;
    }
    return caption;
}

} // namespace

QString TqlComboBoxValueEn::CaptionOfCurrent() const
{
    std::vector<TField*> fields;
    for (const QString& name : CaptionFields)
        fields.push_back(m_searchDataSet->FieldByName(name));
    return CaptionOf(fields);
}

void TqlComboBoxValueEn::FillItems()
{
    // Declared first, so that the lists' notifications resume while the
    // flag still keeps them from re-synchronising the selection.
    QScopedValueRollback<bool> synchronizing(FSynchronizing, true);
    Items().BeginUpdate();
    Values().BeginUpdate();
    const auto resume = qScopeGuard([this] {
        Values().EndUpdate();
        Items().EndUpdate();
    });
    Items().Clear();
    Values().Clear();
    SetItemIndex(-1);
    SetValue(QString());
    TADODataSet* data = m_searchDataSet;
    if (data->IsEmpty())
        return;
    const TField* value = data->FieldByName(ValueField);
    std::vector<TField*> captions;
    for (const QString& name : CaptionFields)
        captions.push_back(data->FieldByName(name));
    data->First();
    // At least the first record, whatever the count says.
    for (int i = 0; !data->Eof(); ++i) {
        Values().Add(value->AsString());
        Items().Add(CaptionOf(captions));
        if (i >= m_viewRecordCount - 1)
            break;
        data->Next();
    }
}

void TqlComboBoxValueEn::Query(const QString& text, int mode)
{
    RecordsetPtr recordset;
    OnQuery(text, mode, recordset);
    m_searchDataSet->setRecordset(recordset);
}

void TqlComboBoxValueEn::SetValue(const QString& value)
{
    if (value.isEmpty() || FSettingValue)
        return;
    if (!m_connecttDBQuery && LocalSource.isEmpty())
        return;
    QScopedValueRollback<bool> synchronizing(FSynchronizing, true);
    if (m_connecttDBQuery && OnQuery.assigned())
        Query(value, 1);
    // A value is looked for among all the records, not only among those the
    // last search kept (none, after a search that matched nothing), and
    // nothing happens only when there are no candidates at all; the next
    // search filters again.
    if (!m_connecttDBQuery) {
        m_searchDataSet->setFiltered(false);
        if (m_searchDataSet->IsEmpty())
            return;
    }
    LocateValue(value);
}

void TqlComboBoxValueEn::LocateValue(const QString& value)
{
    if (!m_searchDataSet->Active() || !m_searchDataSet->Locate(ValueField, Variant(value)))
        return;
    if (Values().IndexOf(value) < 0) {
        // The caption first, so that the lists are of equal length whenever
        // the values tell the box that they changed.
        Items().Insert(0, CaptionOfCurrent());
        Values().Insert(0, m_searchDataSet->FieldByName(ValueField)->AsString());
    }
    TqlComboBoxValueW::SetValue(value);
}

void TqlComboBoxValueEn::Change()
{
    // The user edited the text in the edit part (a cut, a paste, Delete):
    // it no longer stands for the item a search left selected, so that item
    // is let go, as Backspace does, instead of being taken as the value.
    if (!FSettingValue && !FSynchronizing && ItemIndex() >= 0 && Items()[ItemIndex()] != Text()) {
        const QString text = Text();
        const int caret = EditPart()->cursorPosition();
        SetItemIndex(-1);
        SetText(text);
        SetSelStart(caret);
    }
    TqlComboBoxValueW::Change();
}

void TqlComboBoxValueEn::KeyDown(int& key, Qt::KeyboardModifiers shift)
{
    TqlComboBoxValueW::KeyDown(key, shift);
    if ((key != Qt::Key_Return && key != Qt::Key_Enter) || !DroppedDown() || Items().Count() == 0)
        return;
    // The highlighted item: the one the list shows as current, which the
    // arrow keys move while the list is open.
    const QModelIndex current = ListPart()->currentIndex();
    const int index = current.isValid() ? current.row() : ItemIndex();
    if (index < 0 || index >= Items().Count())
        return;
    const QString caption = Items()[index];
    if (caption == Text())
        return;
    SetText(caption);
    SetValue(index < Values().Count() ? Values()[index] : QString());
    Change();
}

// Typing: the box does its own editing and searching, so the inherited
// character handling (OnKeyPress, the platform's completion) never runs.
void TqlComboBoxValueEn::KeyPress(QChar& key)
{
    if (Style() != csDropDown)
        return;
    const char16_t c = key.unicode();
    if (c == 9) {
        if (AutoDropDown() && DroppedDown())
            SetDroppedDown(false);
        return;
    }
    if (c == 8) {
        key = QChar();
        Application()->Guarded([this] { Backspace(); });
        return;
    }
    // The other control characters (Enter, Esc, copy, paste, cut) are the
    // platform's; so is the one Ctrl+Backspace gives.
    if (c < 32 || c == 127)
        return;
    // Neither quote can be typed: they would only end the search text.
    if (c == u'\'' || c == u'"') {
        key = QChar();
        return;
    }
    const QChar typed = key;
    key = QChar();
    Application()->Guarded([this, typed] { InsertTyped(typed); });
}

void TqlComboBoxValueEn::InsertTyped(QChar key)
{
    QLineEdit* edit = EditPart();
    const QString text = Text();
    const int start = edit->hasSelectedText() ? edit->selectionStart() : edit->cursorPosition();
    const int end = edit->hasSelectedText() ? edit->selectionEnd() : start;
    if (AutoDropDown() && !DroppedDown())
        SetDroppedDown(true);
    // A character beyond the single bytes comes with what the input method
    // delivered with it (the rest of a committed phrase, the second half of a
    // surrogate pair): all of it goes in at once, and is searched for once.
    QString inserted(key);
    if (key.unicode() >= 0x80) {
        for (const QChar c : TakeFollowingCharacters()) {
            if (c.unicode() >= 32)
                inserted += c;
        }
    }
    const QString kept = text.left(start) + text.mid(end);
    if (MaxLength() > 0) {
        inserted = Gbk::truncated(inserted, std::max<qsizetype>(0, MaxLength() - Gbk::byteLength(kept)));
        if (inserted.isEmpty())
            return;
    }
    const int caret = start + int(inserted.size());
    SetText(text.left(start) + inserted + text.mid(end));
    SetSelStart(caret);
    Search(true, caret, 0);
}

void TqlComboBoxValueEn::Backspace()
{
    QLineEdit* edit = EditPart();
    const QString text = Text();
    int caret = edit->cursorPosition();
    if (edit->hasSelectedText()) {
        caret = edit->selectionStart();
        const QString rest = text.left(caret) + text.mid(edit->selectionEnd());
        SetItemIndex(-1);
        SetText(rest);
    } else if (!text.isEmpty() && caret > 0) {
        // A whole character goes, both halves of a surrogate pair included.
        int from = caret - 1;
        if (from > 0 && text.at(from).isLowSurrogate() && text.at(from - 1).isHighSurrogate())
            --from;
        const QString rest = text.left(from) + text.mid(caret);
        SetItemIndex(-1);
        SetText(rest);
        caret = from;
    }
    SetSelStart(caret);
    Change();
    Search(true, caret, 0);
}

// S is the current text. In query mode OnQuery supplies the records for it
// first (unless the caller says not to ask).
void TqlComboBoxValueEn::Search(bool query, int caret, int selLength)
{
    const QString text = Text();
    if (query && m_connecttDBQuery && OnQuery.assigned())
        Query(text, 0);
    if (!LoadItems(text))
        return;
    // The search opens the list on what it found; a search that found
    // nothing closes it, and only the user's next opening reloads it. (Were
    // the flag still set from the last search, this opening would reload an
    // emptied list at once and show every record for a text that matches
    // none.)
    FReloadPending = false;
    // Opens the list, or fits the open one to its new items.
    SetDroppedDown(Items().Count() > 0);
    FReloadPending = true;
    if (!text.isEmpty() && Items().Count() > 0) {
        SetItemIndex(0);
        ListPart()->setCurrentIndex(model()->index(0, modelColumn(), rootModelIndex()));
    }
    SetText(text);
    SetSelStart(caret);
    if (selLength > 0)
        SetSelLength(selLength);
}

// After the edit part took a paste or a cut. A cut re-filters in local mode
// but asks no new records in query mode: what is left was searched already.
void TqlComboBoxValueEn::Refilter(bool paste)
{
    if (ReadOnly() || Style() != csDropDown)
        return;
    Application()->Guarded([this, paste] { Search(paste, SelStart(), SelLength()); });
}
