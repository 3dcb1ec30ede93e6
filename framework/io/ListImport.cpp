/*
 * Turns the sheet lines that SheetReader returns into rows with a verdict, lets the user choose
 * among them in a modal table, and hands the chosen ones to the list's adder in groups. Load comes
 * first: it goes through LoadSheet, which fills m_rows afresh. Preview writes the user's ticks
 * back into those rows, and Commit reads the ticks and leaves its report in m_summary for
 * ShowSummary. Without a Preview, Commit works on the ticks Verdicts set, one for each good row.
 */
#include "framework/io/ListImport.h"

#include "framework/io/SheetReader.h"
#include "module/host/Qlwaitform.h"
#include "platform/core/Errors.h"
#include "platform/widgets/BitBtn.h"
#include "platform/widgets/Form.h"
#include "platform/widgets/Types.h"

#include <QColor>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPalette>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace {

// The rows offered to the adder at once; it may take fewer.
constexpr qsizetype kRowsPerAdd = 300;

// The line number is substituted first and the cell texts last, so a "%1" inside a cell is not
// taken for a placeholder.
QString RowText(const TListImport::Row& row)
{
    return QStringLiteral("第 %1 行（%2）").arg(row.line).arg(row.values.join(QStringLiteral("，")));
}

// The preview and the summary: Enter confirms (Cancel when it has the
// focus), Escape presses the Cancel button, as in every dialog.
class ImportForm : public TForm
{
public:
    TBitBtn* ok = nullptr;
    TBitBtn* cancel = nullptr; // the summary has none: Escape closes it by its OK

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
        // Enter on the number pad carries KeypadModifier, so that one is masked out; Enter with
        // Ctrl, Shift or Alt goes on to TForm.
        if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            (cancel && focusWidget() == cancel ? cancel : ok)->Click();
            return;
        }
        TForm::keyPressEvent(event);
    }
};

// A form for the preview and the summary: a box of content over OK and,
// when asked, Cancel.
std::unique_ptr<ImportForm> MakeForm(
    const char* name, const QString& caption, QWidget* content, bool withCancel)
{
    auto form = std::make_unique<ImportForm>();
    form->setObjectName(QLatin1String(name));
    form->SetCaption(caption);
    form->SetPosition(poScreenCenter);
    form->resize(640, 420);
    // The layout belongs to the form, so the content added to it becomes the form's child and is
    // deleted with it. Callers must read what they need from the content before the form goes.
    auto* layout = new QVBoxLayout(form.get());
    layout->addWidget(content);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    const auto button = [&](const char* objectName, const QString& text, int result) {
        auto* b = new TBitBtn(form.get());
        b->setObjectName(QLatin1String(objectName));
        b->SetCaption(text);
        b->SetModalResult(result);
        buttons->addWidget(b);
        return b;
    };
    form->ok = button("BtnOK", QStringLiteral("确定"), mrOk);
    if (withCancel)
        form->cancel = button("BtnCancel", QStringLiteral("取消"), mrCancel);
    (form->cancel ? form->cancel : form->ok)->SetCancel(true);
    layout->addLayout(buttons);
    return form;
}

// Column 0 holds the line number and the tick, columns 1 to titles the values, and column titles +
// 1 the verdict: with 3 titles the verdict is in column 4. Table row r must stay rows[r], because
// Preview reads the ticks back by index.
void FillTable(QTableWidget* table, const std::vector<TListImport::Row>& rows, int titles)
{
    // The old items go first, so that a second sheet with shorter rows shows no text of the sheet
    // before it.
    table->clearContents();
    table->setRowCount(int(rows.size()));
    for (size_t r = 0; r < rows.size(); ++r) {
        const TListImport::Row& row = rows[r];
        auto* line = new QTableWidgetItem(QString::number(row.line));
        // Only a good row can be ticked.
        line->setFlags(row.good ? Qt::ItemIsEnabled | Qt::ItemIsUserCheckable : Qt::ItemIsEnabled);
        line->setCheckState(row.ticked ? Qt::Checked : Qt::Unchecked);
        table->setItem(int(r), 0, line);
        for (int c = 0; c < row.values.size(); ++c)
            table->setItem(int(r), c + 1, new QTableWidgetItem(row.values[c]));
        auto* verdict = new QTableWidgetItem(row.verdict);
        if (!row.good)
            verdict->setForeground(Qt::red);
        table->setItem(int(r), titles + 1, verdict);
    }
    table->resizeColumnsToContents();
}

// Counts the good rows, which are the ticked ones right after Verdicts. Preview asks again when
// the sheet changes, not when a tick does.
QString CountText(const std::vector<TListImport::Row>& rows)
{
    const auto good
        = std::count_if(rows.begin(), rows.end(), [](const TListImport::Row& r) { return r.good; });
    return QStringLiteral("共 %1 行，其中 %2 行可以导入（已勾选）。确定后导入勾选的行。")
        .arg(rows.size())
        .arg(good);
}

QLabel* RedLabel(const char* name, const QString& text)
{
    auto* label = new QLabel(text);
    label->setObjectName(QLatin1String(name));
    label->setWordWrap(true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor(192, 0, 0));
    label->setPalette(palette);
    return label;
}

} // namespace

TListImport::TListImport(QStringList titles, Check check, Add add)
    : m_titles(std::move(titles)), m_check(std::move(check)), m_add(std::move(add))
{
}

void TListImport::Load(const QString& path)
{
    // Kept for LoadSheet, which opens the same file again when the user picks another sheet.
    m_path = path;
    LoadSheet(0);
}

// Until the title row has been checked, an exception leaves m_sheets, m_sheet and m_rows as they
// were; the handler in Preview clears the rows itself for that reason.
void TListImport::LoadSheet(int sheet)
{
    SheetTable table = SheetReader::ReadTable(m_path, m_titles, sheet);
    if (table.titleLine == 0)
        throw QlError(QStringLiteral("文件中没有数据：第一行应是标题行（%1）。")
                          .arg(m_titles.join(QStringLiteral("、"))));
    m_sheets = table.sheets;
    m_sheet = table.sheet;
    Verdicts(table);
}

// Takes the table by reference to empty it on the way. Its lines must be in ascending order, since
// the gaps between them are found by counting.
void TListImport::Verdicts(SheetTable& table)
{
    m_rows.clear();
    // A row for each line up to the last one with a value, empty lines included.
    m_rows.reserve(table.lines.empty() ? 0 : size_t(table.lines.back().line - table.titleLine));
    const auto emptyRow = [&](int line) {
        Row row;
        row.line = line;
        row.values = QStringList(m_titles.size(), QString());
        row.verdict = QStringLiteral("空行");
        m_rows.push_back(std::move(row));
    };
    int next = table.titleLine + 1;
    for (SheetTable::Line& line : table.lines) {
        for (; next < line.line; ++next)
            emptyRow(next);
        next = line.line + 1;
        Row row;
        row.line = line.line;
        row.values.reserve(qsizetype(line.cells.size()));
        // Judged on the trimmed text, so a row of blanks counts as empty too.
        bool empty = true;
        bool error = false;
        for (const SheetCell& cell : line.cells) {
            row.values << cell.text.trimmed();
            empty = empty && row.values.back().isEmpty();
            error = error || cell.kind == SheetCell::Kind::Error;
        }
        // An error value is tested before emptiness, so that an error cell without text is still
        // reported as an error. Rows of either kind never reach m_check and stay not good.
        if (error) {
            row.verdict = QStringLiteral("单元格有错误值");
        } else if (empty) {
            row.verdict = QStringLiteral("空行");
        } else {
            row.good = m_check(row.line, row.values, row.verdict);
        }
        row.ticked = row.good;
        m_rows.push_back(std::move(row));
        // The cells are dropped as soon as their row is built, so that a large sheet is not held
        // in full twice.
        line.cells = SheetRow();
    }
    // Trailing empty rows are no rows of the list.
    while (!m_rows.empty() && !m_rows.back().good && m_rows.back().verdict == QStringLiteral("空行"))
        m_rows.pop_back();
}

bool TListImport::Preview()
{
    // Two columns more than the titles: the line number in front and the verdict behind.
    auto* table = new QTableWidget(0, int(m_titles.size()) + 2);
    table->setObjectName(QStringLiteral("Rows"));
    QStringList headers { QStringLiteral("行") };
    headers << m_titles << QStringLiteral("结果");
    table->setHorizontalHeaderLabels(headers);
    table->verticalHeader()->hide();
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FillTable(table, m_rows, int(m_titles.size()));
    table->horizontalHeader()->setStretchLastSection(true);

    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* count = new QLabel(CountText(m_rows));
    count->setObjectName(QStringLiteral("Count"));
    if (m_sheets.size() > 1) {
        auto* sheets = new QComboBox;
        sheets->setObjectName(QStringLiteral("Sheet"));
        sheets->addItems(m_sheets);
        // Set before the signal is connected, so that showing the current sheet does not read it a
        // second time.
        sheets->setCurrentIndex(m_sheet);
        auto* label = new QLabel(QStringLiteral("工作表(&S)："));
        label->setBuddy(sheets);
        QLabel* sheetError = RedLabel("SheetError", QString());
        sheetError->hide();
        auto* line = new QHBoxLayout;
        line->addWidget(label);
        line->addWidget(sheets, 1);
        layout->addLayout(line);
        layout->addWidget(sheetError);
        // Another sheet is read at once; one that cannot be read leaves no
        // rows to import and says why.
        QObject::connect(sheets, &QComboBox::currentIndexChanged, box, [=, this](int index) {
            // Qt does not support exceptions leaving a slot, so a QlError ends here and becomes
            // the label's text.
            try {
                LoadSheet(index);
                sheetError->hide();
            } catch (const QlError& error) {
                // LoadSheet may have thrown before touching m_rows. Left in place, the former
                // sheet's rows would be imported under the new sheet's name.
                m_rows.clear();
                m_sheet = index;
                sheetError->setText(error.message());
                sheetError->show();
            }
            FillTable(table, m_rows, int(m_titles.size()));
            count->setText(CountText(m_rows));
        });
    }
    layout->addWidget(count);
    if (!m_notice.isEmpty())
        layout->addWidget(RedLabel("Notice", m_notice));
    layout->addWidget(table);
    const std::unique_ptr<ImportForm> form = MakeForm("ImportPreview", QStringLiteral("导入预览"), box, true);
    // Cancel leaves the ticks in m_rows as they were, but a sheet chosen in the meantime stays
    // loaded.
    if (form->ShowModal() != mrOk)
        return false;
    // Read while the form still lives, since the table is its child.
    for (size_t r = 0; r < m_rows.size(); ++r)
        m_rows[r].ticked = m_rows[r].good && table->item(int(r), 0)->checkState() == Qt::Checked;
    return true;
}

// Each row ends in exactly one of three places: added, failed or skipped. Rows without a tick are
// skipped at once, the others go to m_add in file order.
int TListImport::Commit()
{
    // These pointers hold while m_rows keeps its size, so the adder must not load a sheet or
    // change the rows.
    std::vector<Row*> ticked;
    QStringList skipped;
    for (Row& row : m_rows) {
        if (row.ticked)
            ticked.push_back(&row);
        else
            skipped << RowText(row) + QStringLiteral("：")
                    + (row.good ? QStringLiteral("未勾选") : row.verdict);
    }
    QStringList failed;
    int added = 0;
    // The number of ticked rows answered for, and so the index of the next one to offer.
    size_t done = 0;
    {
        WaitJob job(QStringLiteral("正在导入..."), qint64(ticked.size()));
        // Cancel is seen between the adder's groups, each a fraction of a
        // second; every row it answered for was added or refused for good.
        while (done < ticked.size() && job.step(qint64(done))) {
            // Each group starts at the first unanswered row. With 700 ticked rows the first group
            // is rows 0 to 299; if the adder takes 120 of them, the next is 120 to 419.
            QList<QStringList> rows;
            for (size_t i = done; i < ticked.size() && rows.size() < kRowsPerAdd; ++i)
                rows.append(ticked[i]->values);
            const QStringList errors = m_add(rows);
            // No answer means no progress: done would stand still and the loop would offer the
            // same group for ever.
            if (errors.isEmpty())
                break;
            // Answers match rows by position, so there may be no more of them than rows offered.
            for (const QString& error : errors) {
                if (error.isEmpty())
                    ++added;
                else
                    failed << RowText(*ticked[done]) + QStringLiteral("：") + error;
                ++done;
            }
        }
        job.finish();
    }
    // What the loop did not reach: of 700 rows, a cancel after 300 answers lists 400 here.
    for (size_t i = done; i < ticked.size(); ++i)
        skipped << RowText(*ticked[i]) + QStringLiteral("：导入已取消");

    // The three numbers add up to m_rows.size().
    m_summary = QStringLiteral("新增 %1 条，跳过 %2 条，失败 %3 条。")
                    .arg(added)
                    .arg(skipped.size())
                    .arg(failed.size());
    if (!failed.isEmpty())
        m_summary += QStringLiteral("\n\n失败：\n") + failed.join(u'\n');
    if (!skipped.isEmpty())
        m_summary += QStringLiteral("\n\n跳过：\n") + skipped.join(u'\n');
    return added;
}

void TListImport::ShowSummary() const
{
    // The form made below takes ownership of the text box.
    auto* text = new QPlainTextEdit(m_summary);
    text->setObjectName(QStringLiteral("Summary"));
    text->setReadOnly(true); // selectable and copyable, not editable
    const std::unique_ptr<ImportForm> form
        = MakeForm("ImportSummary", QStringLiteral("导入结果"), text, false);
    form->ShowModal();
}
