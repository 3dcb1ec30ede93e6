#include "framework/io/ListImport.h"

#include "framework/io/SheetReader.h"
#include "module/host/Qlwaitform.h"
#include "platform/core/Errors.h"
#include "platform/widgets/Form.h"
#include "platform/widgets/Types.h"

#include <QColor>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace {

// The rows offered to the adder at once; it may take fewer.
constexpr qsizetype kRowsPerAdd = 300;

bool IsEmptyRow(const SheetRow& row)
{
    return std::all_of(
        row.begin(), row.end(), [](const SheetCell& c) { return c.kind == SheetCell::Kind::Empty; });
}

QString RowText(const TListImport::Row& row)
{
    return QStringLiteral("第 %1 行（%2）").arg(row.line).arg(row.values.join(QStringLiteral("，")));
}

// A form for the preview and the summary: a box of content over OK and,
// when asked, Cancel.
std::unique_ptr<TForm> MakeForm(const char* name, const QString& caption, QWidget* content, bool withCancel)
{
    auto form = std::make_unique<TForm>();
    form->setObjectName(QLatin1String(name));
    form->SetCaption(caption);
    form->SetPosition(poScreenCenter);
    form->resize(640, 420);
    auto* layout = new QVBoxLayout(form.get());
    layout->addWidget(content);
    auto* buttons = new QDialogButtonBox(form.get());
    buttons->setObjectName(QStringLiteral("Buttons"));
    QPushButton* ok = buttons->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("BtnOK"));
    ok->setDefault(true);
    TForm* f = form.get();
    QObject::connect(ok, &QPushButton::clicked, f, [f] { f->SetModalResult(mrOk); });
    if (withCancel) {
        QPushButton* cancel = buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
        cancel->setObjectName(QStringLiteral("BtnCancel"));
        QObject::connect(cancel, &QPushButton::clicked, f, [f] { f->SetModalResult(mrCancel); });
    }
    layout->addWidget(buttons);
    return form;
}

} // namespace

TListImport::TListImport(QStringList titles, Check check, Add add)
    : m_titles(std::move(titles)), m_check(std::move(check)), m_add(std::move(add))
{
}

void TListImport::Load(const QString& path)
{
    const std::vector<SheetRow> sheet = SheetReader::Read(path);
    size_t titleRow = 0;
    while (titleRow < sheet.size() && IsEmptyRow(sheet[titleRow]))
        ++titleRow;
    if (titleRow == sheet.size())
        throw QlError(QStringLiteral("文件中没有数据：第一行应是标题行（%1）。")
                          .arg(m_titles.join(QStringLiteral("、"))));
    std::vector<size_t> columns;
    for (const QString& title : m_titles) {
        const SheetRow& titles = sheet[titleRow];
        const auto found = std::find_if(
            titles.begin(), titles.end(), [&](const SheetCell& c) { return c.text.trimmed() == title; });
        if (found == titles.end())
            throw QlError(QStringLiteral("文件的标题行缺少「%1」列。").arg(title));
        columns.push_back(size_t(found - titles.begin()));
    }
    m_rows.clear();
    for (size_t r = titleRow + 1; r < sheet.size(); ++r) {
        Row row;
        row.line = int(r + 1);
        bool empty = true;
        for (size_t column : columns) {
            const QString text = column < sheet[r].size() ? sheet[r][column].text.trimmed() : QString();
            empty = empty && text.isEmpty();
            row.values << text;
        }
        if (empty) {
            row.verdict = QStringLiteral("空行");
        } else {
            row.good = m_check(row.line, row.values, row.verdict);
        }
        row.ticked = row.good;
        m_rows.push_back(row);
    }
    // Trailing empty rows are no rows of the list.
    while (!m_rows.empty() && !m_rows.back().good && m_rows.back().verdict == QStringLiteral("空行"))
        m_rows.pop_back();
}

bool TListImport::Preview()
{
    auto* table = new QTableWidget(int(m_rows.size()), int(m_titles.size()) + 2);
    table->setObjectName(QStringLiteral("Rows"));
    QStringList headers { QStringLiteral("行") };
    headers << m_titles << QStringLiteral("结果");
    table->setHorizontalHeaderLabels(headers);
    table->verticalHeader()->hide();
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    for (size_t r = 0; r < m_rows.size(); ++r) {
        const Row& row = m_rows[r];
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
        table->setItem(int(r), int(m_titles.size()) + 1, verdict);
    }
    table->resizeColumnsToContents();
    table->horizontalHeader()->setStretchLastSection(true);

    const auto good = std::count_if(m_rows.begin(), m_rows.end(), [](const Row& r) { return r.good; });
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(
        new QLabel(QStringLiteral("共 %1 行，其中 %2 行可以导入（已勾选）。确定后导入勾选的行。")
                       .arg(m_rows.size())
                       .arg(good)));
    if (!m_notice.isEmpty()) {
        auto* notice = new QLabel(m_notice);
        notice->setObjectName(QStringLiteral("Notice"));
        notice->setWordWrap(true);
        QPalette palette = notice->palette();
        palette.setColor(QPalette::WindowText, QColor(192, 0, 0));
        notice->setPalette(palette);
        layout->addWidget(notice);
    }
    layout->addWidget(table);
    const std::unique_ptr<TForm> form = MakeForm("ImportPreview", QStringLiteral("导入预览"), box, true);
    if (form->ShowModal() != mrOk)
        return false;
    for (size_t r = 0; r < m_rows.size(); ++r)
        m_rows[r].ticked = m_rows[r].good && table->item(int(r), 0)->checkState() == Qt::Checked;
    return true;
}

int TListImport::Commit()
{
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
    size_t done = 0;
    {
        WaitJob job(QStringLiteral("正在导入..."), qint64(ticked.size()));
        // Cancel is seen between the adder's groups, each a fraction of a
        // second; every row it answered for was added or refused for good.
        while (done < ticked.size() && job.step(qint64(done))) {
            QList<QStringList> rows;
            for (size_t i = done; i < ticked.size() && rows.size() < kRowsPerAdd; ++i)
                rows.append(ticked[i]->values);
            const QStringList errors = m_add(rows);
            if (errors.isEmpty())
                break;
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
    for (size_t i = done; i < ticked.size(); ++i)
        skipped << RowText(*ticked[i]) + QStringLiteral("：导入已取消");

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
    auto* text = new QPlainTextEdit(m_summary);
    text->setObjectName(QStringLiteral("Summary"));
    text->setReadOnly(true); // selectable and copyable, not editable
    const std::unique_ptr<TForm> form = MakeForm("ImportSummary", QStringLiteral("导入结果"), text, false);
    form->ShowModal();
}
