/*
 * Collects the cells of one sheet into a SheetTable: it finds the title row, keeps the wanted
 * columns in the order they were asked for, enforces the size limits and copies merged values over
 * their ranges. Each row's cells come through Take and are closed by EndRow, rows ascending; Merge
 * has an effect once the title row is known, and Finish comes last. In a source pass Take just
 * gathers the top left cells that Merge noted in unwanted columns. Rows and columns are 0-based
 * here, the line numbers in the table 1-based.
 */
#include "framework/io/SheetKeeper.h"

#include "platform/core/Errors.h"

#include <algorithm>

namespace {

// Goes by the cell's kind, not its text; a row without cells counts as empty.
bool IsEmpty(const SheetRow& row)
{
    return std::all_of(
        row.begin(), row.end(), [](const SheetCell& c) { return c.kind == SheetCell::Kind::Empty; });
}

// More merged ranges than this are no list a person made.
constexpr size_t MaxMerges = 100000;
// The rows in which the title row is looked for.
constexpr int TitleSearchRows = 10;

} // namespace

// m_all is set from m_wanted because titles has been moved from by then, so m_wanted must be
// declared before it. Without titles every column is kept.
SheetKeeper::SheetKeeper(QStringList titles, QString source)
    : m_wanted(std::move(titles)), m_source(std::move(source)), m_all(m_wanted.isEmpty())
{
}

// Always throws, so code after a call can rely on the limit it tested.
void SheetKeeper::Refuse(const QString& reason) const
{
    throw QlError(QStringLiteral("无法读取%1：%2").arg(m_source, reason));
}

// Until the title row is found every column is wanted, since any of them may hold a title.
bool SheetKeeper::Wants(int row, int column) const
{
    if (m_sourcePass)
        return m_sources.count({ row, column }) > 0;
    return m_all || m_titleRow < 0 || KeptIndex(column) >= 0;
}

void SheetKeeper::TooManyRows(int row) const
{
    Refuse(QStringLiteral("标题行下的数据超过 %1 行（第 %2 行），请分成几个文件导入")
               .arg(SheetLimits::DataRows)
               .arg(row + 1));
}

// Callers count before they resize, so a row past the limit is refused before its memory is taken.
void SheetKeeper::CountCells(qsizetype more)
{
    m_cells += more;
    if (m_cells > SheetLimits::KeptCells)
        Refuse(QStringLiteral("单元格超过 %1 个，不是可以导入的列表").arg(SheetLimits::KeptCells));
}

void SheetKeeper::CheckCaps(const SheetCell& cell, int row)
{
    // Row 10 is the eleventh. The test of m_firstMissing lets leading empty rows pass: a title row
    // below ten of them is still found.
    if (m_titleRow < 0 && !m_firstMissing.isEmpty() && row >= TitleSearchRows)
        NoTitles();
    if (cell.text.size() > SheetLimits::CellChars)
        Refuse(QStringLiteral("第 %1 行有超过 %2 个字符的单元格").arg(row + 1).arg(SheetLimits::CellChars));
    // Unlike m_cells, this is not lowered when EndRow drops a row.
    m_chars += cell.text.size();
    if (m_chars > SheetLimits::KeptChars)
        Refuse(QStringLiteral("文字超过 %1 个字符，不是可以导入的列表").arg(SheetLimits::KeptChars));
    // Measured by position, so gaps count as rows, while empty cells far below the data do no
    // harm.
    if (m_titleRow >= 0 && cell.kind != SheetCell::Kind::Empty && row - m_titleRow > SheetLimits::DataRows)
        TooManyRows(row);
}

void SheetKeeper::Take(int row, int column, SheetCell cell)
{
    if (m_sourcePass) {
        m_sourceCells[{ row, column }] = std::move(cell);
        return;
    }
    CheckCaps(cell, row);
    // Tells EndRow that m_row holds cells of this row.
    m_rowNumber = row;
    size_t index = size_t(column);
    if (!m_all && m_titleRow >= 0) {
        // The column must be one that Wants accepts, as the index of any other is negative.
        index = size_t(KeptIndex(column));
        // The first cell of a row makes it as wide as the wanted list, so that each value stands
        // at its title's index and absent cells stay empty.
        if (m_row.empty()) {
            CountCells(m_wanted.size());
            m_row.resize(size_t(m_wanted.size()));
        }
    } else if (index >= m_row.size()) {
        // The row grows up to the column given: column 5 in a row of 2 cells adds 4.
        CountCells(qsizetype(index + 1 - m_row.size()));
        m_row.resize(index + 1);
    }
    m_row[index] = std::move(cell);
}

void SheetKeeper::EndRow(int row)
{
    if (m_sourcePass || m_rowNumber != row)
        return;
    m_rowNumber = -1;
    // An empty row gets no line and gives its cells back to the count; the line numbers still show
    // the gap.
    if (IsEmpty(m_row)) {
        m_cells -= qsizetype(m_row.size());
        m_row.clear();
        return;
    }
    if (m_titleRow < 0) {
        // The title row may stand below a heading (our own export writes the
        // list's heading above it): the first of the first rows that holds
        // every wanted title. Where none does, the first non-empty row is
        // taken for the title row, and its missing title is the reason.
        const QString missing = m_all ? QString() : MissingTitle(m_row);
        if (!missing.isEmpty()) {
            if (m_firstMissing.isEmpty())
                m_firstMissing = missing;
            if (row >= TitleSearchRows)
                NoTitles();
            m_cells -= qsizetype(m_row.size());
            m_row.clear();
            return;
        }
        m_titleRow = row;
        m_table.titleLine = row + 1;
        m_table.titles = std::move(m_row);
        // A moved-from row has no certain content, so it is replaced before the next Take.
        m_row = SheetRow();
        if (!m_all)
            FoundTitles();
        return;
    }
    m_table.lines.push_back({ row + 1, std::move(m_row) });
    m_row = SheetRow();
}

QString SheetKeeper::MissingTitle(const SheetRow& row) const
{
    for (const QString& wanted : m_wanted) {
        if (std::none_of(
                row.begin(), row.end(), [&](const SheetCell& c) { return c.text.trimmed() == wanted; }))
            return wanted;
    }
    return {};
}

void SheetKeeper::NoTitles() const
{
    throw QlError(QStringLiteral("文件的标题行缺少「%1」列。").arg(m_firstMissing));
}

// Fills two opposite maps: m_table.columns from wanted title to file column, m_keptIndex from file
// column to wanted title, with -1 for the rest. Wanted A, B and a title row B, X, A give columns
// 2, 0 and kept indexes 1, -1, 0. Where a title occurs twice, its first column is taken.
void SheetKeeper::FoundTitles()
{
    const SheetRow& titles = m_table.titles;
    for (qsizetype i = 0; i < m_wanted.size(); ++i) {
        const auto found = std::find_if(titles.begin(), titles.end(),
            [&](const SheetCell& c) { return c.text.trimmed() == m_wanted[i]; });
        if (found == titles.end())
            throw QlError(QStringLiteral("文件的标题行缺少「%1」列。").arg(m_wanted[i]));
        const int column = int(found - titles.begin());
        m_table.columns.push_back(column);
        if (column >= int(m_keptIndex.size()))
            m_keptIndex.resize(size_t(column) + 1, -1);
        m_keptIndex[size_t(column)] = int(i);
    }
}

void SheetKeeper::Merge(const SheetRange& range)
{
    // A range that starts in or above the title row belongs to the titles
    // (a title over two rows, say), not to the data below.
    if (m_sourcePass || m_titleRow < 0 || range.top <= m_titleRow)
        return;
    if (m_merges.size() >= MaxMerges)
        Refuse(QStringLiteral("合并单元格超过 %1 处，不是可以导入的列表").arg(MaxMerges));
    m_merges.push_back(range);
    // The value of a merged range is in its top left cell. Where that column is not kept, the
    // place is noted so that a source pass can fetch it.
    if (!m_all && KeptIndex(range.left) < 0)
        m_sources.insert({ range.top, range.left });
}

// Binary search, which relies on EndRow having added the lines in ascending order. The pointer
// holds until the row is widened or the lines change.
SheetCell* SheetKeeper::CellAt(int row, int index)
{
    std::vector<SheetTable::Line>& lines = m_table.lines;
    const auto at = std::lower_bound(lines.begin(), lines.end(), row + 1,
        [](const SheetTable::Line& l, int line) { return l.line < line; });
    if (at == lines.end() || at->line != row + 1)
        return nullptr;
    // Rows of every column are as wide as their last cell.
    if (size_t(index) >= at->cells.size())
        at->cells.resize(size_t(index) + 1);
    return &at->cells[size_t(index)];
}

void SheetKeeper::SpreadMerges()
{
    // Rows the file leaves out that a range covers: added once all ranges are spread.
    std::map<int, SheetRow> added;
    for (const SheetRange& range : m_merges) {
        // A copy, because CellAt may resize the very row the source stands in.
        SheetCell source;
        if (m_all || KeptIndex(range.left) >= 0) {
            if (const SheetCell* cell = CellAt(range.top, m_all ? range.left : KeptIndex(range.left)))
                source = *cell;
        } else {
            const auto found = m_sourceCells.find({ range.top, range.left });
            if (found != m_sourceCells.end())
                source = found->second;
        }
        if (source.kind == SheetCell::Kind::Empty)
            continue;
        std::vector<int> indexes;
        for (int column = range.left; column <= range.right; ++column) {
            if (m_all || KeptIndex(column) >= 0)
                indexes.push_back(m_all ? column : KeptIndex(column));
        }
        if (indexes.empty())
            continue;
        if (range.bottom - m_titleRow > SheetLimits::DataRows)
            TooManyRows(range.bottom);
        // Counts the whole area before anything is written, cells already present included: 3 rows
        // by 2 kept columns add 6.
        CountCells(qsizetype(range.bottom - range.top + 1) * qsizetype(indexes.size()));
        for (int row = range.top; row <= range.bottom; ++row) {
            for (int index : indexes) {
                SheetCell* cell = CellAt(row, index);
                if (!cell) {
                    // Ranges that cover the same absent row share one entry here.
                    SheetRow& line = added[row];
                    if (size_t(index) >= line.size())
                        line.resize(m_all ? size_t(index) + 1 : size_t(m_wanted.size()));
                    cell = &line[size_t(index)];
                }
                *cell = source;
            }
        }
    }
    if (added.empty())
        return;
    std::vector<SheetTable::Line> lines;
    lines.reserve(m_table.lines.size() + added.size());
    auto old = m_table.lines.begin();
    for (auto& [row, cells] : added) {
        for (; old != m_table.lines.end() && old->line < row + 1; ++old)
            lines.push_back(std::move(*old));
        lines.push_back({ row + 1, std::move(cells) });
    }
    std::move(old, m_table.lines.end(), std::back_inserter(lines));
    m_table.lines = std::move(lines);
}

// Moves the table out, so it can be called once. A sheet without any non-empty row does not throw
// here; its titleLine is simply never set.
SheetTable SheetKeeper::Finish()
{
    if (m_titleRow < 0 && !m_firstMissing.isEmpty())
        NoTitles();
    SpreadMerges();
    return std::move(m_table);
}
