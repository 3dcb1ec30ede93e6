/*
 * Runs the list's export and import from the command line by driving the window's own classes
 * without showing them. exportList checks the category, loads a list frame inside a form that is
 * never shown, and writes the rows of its grid. importFile lets the import rules judge each row
 * and then either prints the verdicts or commits. Both turn the outcome into an exit code, with
 * results on stdout and the errors caught here on stderr.
 */
#include "host/app/HostListFiles.h"

#include "framework/io/ListExport.h"
#include "framework/io/ListImport.h"
#include "framework/io/ShownRows.h"
#include "kmsxwh/KmsxwhImport.h"
#include "kmsxwh/KmsxwhMethods.h"
#include "kmsxwh/qlKMSXWH_List.h"
#include "platform/core/Errors.h"
#include "platform/core/data/Recordset.h"
#include "platform/widgets/Form.h"
#include "platform/widgets/grid/DBGridEh.h"

#include <algorithm>
#include <cstdio>

namespace {

// Kept off stdout so that a script reading the results does not get errors mixed in.
void PrintError(const QString& text)
{
    std::fprintf(stderr, "qlhost: %s\n", qUtf8Printable(text));
}

// The list's parameters for one category, as the window's category box
// gives them.
struct ListParams
{
    QString number;
    QString name;
    bool Build(QString& params)
    {
        params = KmsxwhMethods::buildParams(KmsxwhMethods::Method::List, { number, name }, params);
        return true;
    }
};

// The name of the category numbered `number`; empty when there is none (a
// failure to read the categories is reported as the window reports it).
QString CategoryName(const QString& number)
{
    using namespace KmsxwhMethods;
    Variant result;
    QString error;
    // A negative answer is a failure, which ends here without the message below: that one is for a
    // list that was read but lacks the number.
    if (call(Method::YwlbList, QString(), result, error) < 0)
        return QString();
    if (const RecordsetPtr categories = records(result)) {
        for (categories->moveFirst(); !categories->eof(); categories->moveNext()) {
            if (categories->value(QStringLiteral("l_bh")).toString() == number)
                return categories->value(QStringLiteral("vc_mc")).toString();
        }
    }
    PrintError(QStringLiteral("没有编号为 %1 的业务类别。").arg(number));
    return QString();
}

// A row as the preview and the summary name it.
QString RowText(const TListImport::Row& row)
{
    // Values and verdict go in with one arg call, so a "%3" inside a cell is not taken for the
    // verdict's place.
    return QStringLiteral("第 %1 行（%2）：%3")
        .arg(row.line)
        .arg(row.values.join(QStringLiteral("，")), row.verdict);
}

bool IsEmpty(const TListImport::Row& row)
{
    // A row with no values at all counts as empty too, since all_of holds for an empty range.
    return std::all_of(row.values.begin(), row.values.end(), [](const QString& v) { return v.isEmpty(); });
}

// What a dry run found: the preview's count, then each row's verdict.
QString DryRunSummary(const std::vector<TListImport::Row>& rows)
{
    const auto good = std::count_if(rows.begin(), rows.end(), [](const auto& r) { return r.good; });
    QStringList lines {
        QStringLiteral("共 %1 行，其中 %2 行可以导入（试运行，未导入）。").arg(rows.size()).arg(good)
    };
    for (const TListImport::Row& row : rows)
        lines << RowText(row);
    return lines.join(u'\n');
}

} // namespace

int HostListFiles::exportList(const QString& path, const QString& category)
{
    // Without a category, number 0 is used; it is looked up like any other and must be among the
    // categories.
    ListParams params { category.isEmpty() ? QStringLiteral("0") : category, QString() };
    params.name = CategoryName(params.number);
    if (params.name.isEmpty())
        return 1;
    // The form owns the frame. It is declared after params, to which the frame's event points, and
    // before rows and file, which use the grid, so each is destroyed before what it depends on.
    TForm owner;
    auto* frame = new TFramKMSXWH_List(&owner);
    // Must be set before RefreshList, which needs the parameters of the category.
    frame->FGetParams = TGetParamsEvent::of<&ListParams::Build>(&params);
    frame->RefreshList();
    // A list that could not be loaded was reported as the window reports it.
    if (!frame->DBGridEh1->OpenDataSet())
        return 1;
    const TShownRows rows(frame->DBGridEh1);
    TListExport file(rows, frame->ListHeading());
    try {
        if (!file.Write(path, TListExport::FormatOf(path)))
            return 1;
    } catch (const QlError& error) {
        PrintError(error.message());
        return 1;
    }
    std::fprintf(stdout, "%s\n", qUtf8Printable(file.Outcome(path)));
    return 0;
}

HostListFiles::ImportOutcome HostListFiles::importFile(const QString& path, bool dryRun)
{
    // Declared before the import because both callbacks below refer to it, and loaded first
    // because without its data no row can be checked.
    TKmsxwhImportRules rules;
    if (!rules.Load())
        return FileRefused;
    TListImport import(
        TKmsxwhImportRules::Titles(),
        [&](int line, const QStringList& values, QString& verdict) {
            return rules.Check(line, values, verdict);
        },
        [&](const QList<QStringList>& rows) { return rules.Add(rows); });
    try {
        import.Load(path);
    } catch (const QlError& error) {
        PrintError(error.message());
        return FileRefused;
    }
    if (!rules.Notice().isEmpty())
        std::fprintf(stdout, "%s\n", qUtf8Printable(rules.Notice()));
    const std::vector<TListImport::Row>& rows = import.Rows();
    // Empty rows and rows already in the list are not good either, but running the same file twice
    // should not fail for them.
    const bool rowsWrong = std::any_of(rows.begin(), rows.end(), [](const TListImport::Row& row) {
        return !row.good && !IsEmpty(row) && !TKmsxwhImportRules::AlreadyThere(row.verdict);
    });
    if (dryRun) {
        std::fprintf(stdout, "%s\n", qUtf8Printable(DryRunSummary(rows)));
        return rowsWrong ? RowsFailed : EveryRowIn;
    }
    // Counted before Commit so that it can be compared with the number really added.
    const auto ticked = std::count_if(rows.begin(), rows.end(), [](const auto& r) { return r.ticked; });
    const int added = import.Commit();
    std::fprintf(stdout, "%s\n", qUtf8Printable(import.Summary()));
    // Five ticked rows of which four were added give RowsFailed; so do five added out of five when
    // another row of the file was wrong.
    return rowsWrong || added < ticked ? RowsFailed : EveryRowIn;
}
