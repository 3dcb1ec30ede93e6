// The filter dialog's restore of the last conditions from any ini file: it
// finishes within a time limit (a count of conditions that the file claims
// must not make it read on and on), shows between one and ten rows, each on
// an offered field with the editor of the field's kind and one of its
// operators, with the add button enabled below ten rows and the form grown
// by one row's height per restored row; confirming saves rows that a new
// dialog restores the same, as far as the ini file's GBK holds them.

#include "framework/BaseListFrame_Select.h"
#include "fuzz/FuzzCheck.h"
#include "fuzz/FuzzHost.h"
#include "fuzz/ScratchFile.h"
#include "module/host/Qlcalendar.h"
#include "module/host/Qlctrls.h"
#include "module/host/Qliniutils.h"
#include "platform/core/Gbk.h"
#include "platform/widgets/BitBtn.h"
#include "platform/widgets/CurrencyEdit.h"
#include "platform/widgets/Edit.h"

#include <QApplication>
#include <QElapsedTimer>

#include <memory>

namespace {

constexpr qint64 TimeLimitMs = 2000;

struct Offered
{
    const char* title;
    const char* field;
    const char* kind;
};
const Offered Fields[] = {
    { "科目代码", "vc_km", "string" },
    { "科目名称", "vc_mc", "string" },
    { "金额", "en_je", "number" },
    { "日期", "d_rq", "date" },
};

std::unique_ptr<TSelectForm> OpenDialog()
{
    std::unique_ptr<TSelectForm> dialog(TForm::Create<TSelectForm>(nullptr));
    QStringList kinds;
    for (const Offered& f : Fields) {
        for (int n = 1; n <= TSelectForm::MaxRows; ++n) {
            dialog->FieldBox(n)->AddItemValue(QString::fromUtf8(f.title), QString::fromLatin1(f.field));
            dialog->FieldBox(n)->SetItemIndex(0);
        }
        kinds << QString::fromLatin1(f.kind);
    }
    dialog->SetFieldKinds(kinds);
    dialog->zd1Change(dialog->zd1);
    return dialog;
}

QString KindOf(const QString& field)
{
    for (const Offered& f : Fields) {
        if (field == QLatin1String(f.field))
            return QString::fromLatin1(f.kind);
    }
    return QString();
}

// Row n as the conditions it states: "field|operator|value".
QString RowText(TSelectForm& d, int n)
{
    QString value;
    if (d.TextEdit(n)->Visible())
        value = d.TextEdit(n)->Text();
    else if (d.NumberEdit(n)->Visible())
        value = QString::number(d.NumberEdit(n)->Value(), 'g', 17);
    else
        value = d.DateEdit(n)->DateTime().date().toString(Qt::ISODate);
    return d.FieldBox(n)->Value() + u'|' + d.OperatorBox(n)->Value() + u'|' + value;
}

QStringList Rows(TSelectForm& d)
{
    QStringList rows;
    for (int n = 1; n <= d.RowCount(); ++n)
        rows << RowText(d, n);
    return rows;
}

void CheckRows(TSelectForm& d, int heightBefore)
{
    const int rows = d.RowCount();
    FUZZ_CHECK(rows >= 1 && rows <= TSelectForm::MaxRows, "one to ten rows");
    FUZZ_CHECK(d.ToolButton1->isEnabled() == (rows < TSelectForm::MaxRows), "the add button below ten rows");
    const int grown = d.Height() - heightBefore;
    FUZZ_CHECK(grown % 30 == 0 && grown / 30 <= rows && (grown == 0 || grown / 30 == rows),
        "the form grown by a row's height per restored row");
    for (int n = 1; n <= rows; ++n) {
        const QString kind = KindOf(d.FieldBox(n)->Value());
        FUZZ_CHECK(!kind.isEmpty(), "a row on an offered field");
        const bool text = kind == QLatin1String("string");
        FUZZ_CHECK(d.TextEdit(n)->Visible() == text, "a text box for a text field only");
        FUZZ_CHECK(
            d.NumberEdit(n)->Visible() == (kind == QLatin1String("number")), "a number box for a number");
        const QStringList codes = d.OperatorBox(n)->Values();
        FUZZ_CHECK(codes.contains(d.OperatorBox(n)->Value()), "one of the kind's operators");
        FUZZ_CHECK(codes.size() == (text ? 7 : 5), "the operators of the field's kind");
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(*argc, *argv);
    WithoutHostLibrariesOrMessages();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const ScratchFile ini("select");
    ini.write(QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)));
    IniFilename = ini.path();

    std::unique_ptr<TSelectForm> dialog = OpenDialog();
    const int height = dialog->Height();
    QElapsedTimer timer;
    timer.start();
    dialog->FormShow(dialog.get());
    FUZZ_CHECK(timer.elapsed() < TimeLimitMs, "the restore takes no time to speak of");
    CheckRows(*dialog, height);

    // The ini file is GBK: a character it cannot hold is saved as "?".
    QStringList rows;
    for (const QString& row : Rows(*dialog))
        rows << Gbk::toUnicode(Gbk::fromUnicode(row));
    dialog->BBtnOKClick(dialog->BBtnOK);
    std::unique_ptr<TSelectForm> again = OpenDialog();
    again->FormShow(again.get());
    FUZZ_CHECK(Rows(*again) == rows, "the saved rows are restored as GBK holds them");
    IniFilename.clear();
    return 0;
}

// Fontconfig, under Qt's fonts, keeps its caches to the end of the process,
// past the leak check that ends a run.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig\n";
}
