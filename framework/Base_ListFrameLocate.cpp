// The list frame's type-to-jump: letters and digits typed in the grid move
// the cursor to the first row whose text in the sorted column (else the
// frame's LocateField) begins with them, or whose pinyin initials do; a
// pause of a second starts a new search.

#include "framework/Base_ListFrame.h"

#include "platform/core/data/TADODataSet.h"
#include "platform/core/text/PinyinInitials.h"
#include "platform/widgets/grid/ColumnEh.h"
#include "platform/widgets/grid/DBGridEh.h"

#include <algorithm>

namespace {

constexpr qint64 kNewSearchAfterMs = 1000;

// The character a key types in the grid: a letter (lower case) or a digit;
// none for any other key or with Ctrl or Alt held.
QChar TypedChar(int key, Qt::KeyboardModifiers shift)
{
    if (shift & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return {};
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return QChar(u'0' + (key - Qt::Key_0));
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return QChar(u'a' + (key - Qt::Key_A));
    return {};
}

// Whether a (case-folded) text begins with the typed letters and digits,
// each standing for itself or for the pinyin initial of a Han character.
bool BeginsWithTyped(QStringView text, QStringView typed)
{
    if (text.size() < typed.size())
        return false;
    if (text.startsWith(typed))
        return true;
    for (qsizetype i = 0; i < typed.size(); ++i) {
        const QChar c = text[i];
        if (c == typed[i])
            continue;
        const char32_t letter = typed[i].unicode();
        if (letter < u'a' || letter > u'z' || !(Pinyin::initials(c.unicode()) & (1u << (letter - u'a'))))
            return false;
    }
    return true;
}

} // namespace

TColumnEh* TBaseListFrame::LocateColumn() const
{
    const TADODataSet* dataSet = OpenDataSet();
    QString field = dataSet
        ? dataSet->Sort().section(u',', 0, 0).section(u' ', 0, 0, QString::SectionSkipEmpty)
        : QString();
    if (field.isEmpty())
        field = FLocateField;
    TColumnEh* column
        = field.isEmpty() ? nullptr : const_cast<TBaseListFrame*>(this)->FindColumn(field, false);
    return column && column->Visible() ? column : nullptr;
}

int TBaseListFrame::LocateTyped(const QString& typed)
{
    TADODataSet* dataSet = OpenDataSet();
    TColumnEh* column = LocateColumn();
    if (!dataSet || dataSet->IsEmpty() || !column || typed.isEmpty())
        return -1;
    // The texts as the column shows them, folded once per list, order and
    // column: each keystroke then only looks them up.
    LocateCache& cache = FLocateCache;
    const LocateCache::Source source { dataSet->Recordset().get(), dataSet->RecordCount(), dataSet->Sort(),
        column->FieldName() };
    if (!(cache.source == source)) {
        cache.source = source;
        cache.texts.clear();
        cache.texts.reserve(size_t(source.rows));
        for (int row = 0; row < source.rows; ++row)
            cache.texts.push_back(column->DisplayText(row).toCaseFolded());
        cache.sorted = std::is_sorted(cache.texts.begin(), cache.texts.end());
    }
    const QString wanted = typed.toCaseFolded();
    // In text order the rows that begin with it stand together from the
    // first text not below it.
    if (cache.sorted) {
        const auto at = std::lower_bound(cache.texts.begin(), cache.texts.end(), wanted);
        if (at != cache.texts.end() && at->startsWith(wanted))
            return int(at - cache.texts.begin());
    }
    for (size_t row = 0; row < cache.texts.size(); ++row) {
        if (BeginsWithTyped(cache.texts[row], wanted))
            return int(row);
    }
    return -1;
}

bool TBaseListFrame::TypeToLocate(int key, Qt::KeyboardModifiers shift)
{
    const QChar typed = TypedChar(key, shift);
    if (typed.isNull())
        return false;
    if (!FTypedAt.isValid() || FTypedAt.elapsed() > kNewSearchAfterMs)
        FTyped.clear();
    FTypedAt.start();
    FTyped += typed;
    const int row = LocateTyped(FTyped);
    if (row >= 0)
        OpenDataSet()->setRecNo(row + 1);
    return true;
}
