#pragma once

// Keeps what an import needs of a sheet as its parser streams it: the
// title row whole (the first of the first ten rows that holds every wanted
// title), then only the columns the wanted titles name, and the
// values merged ranges spread over them. Raises QlError at a cap, naming the
// file by its source. Without wanted titles it keeps every column of every
// row (for readers that want the whole sheet), under the same caps.
//
// A merged range's top-left cell may lie in a column that is not kept: then
// NeedsSources() is true and the sheet is streamed once more, the keeper
// taking only those cells (Wants and Take in that second pass ask for them).

#include "framework/io/SheetSink.h"

#include <map>
#include <set>
#include <utility>

class SheetKeeper : public SheetSink
{
public:
    SheetKeeper(QStringList titles, QString source);

    bool Wants(int row, int column) const override;
    void Take(int row, int column, SheetCell cell) override;
    void EndRow(int row) override;
    void Merge(const SheetRange& range) override;

    bool NeedsSources() const { return !m_sources.empty(); }
    void StartSourcePass() { m_sourcePass = true; }
    // The table, with the merged ranges spread; raises QlError when the
    // title row lacks a wanted title.
    SheetTable Finish();

private:
    [[noreturn]] void Refuse(const QString& reason) const;
    [[noreturn]] void TooManyRows(int row) const;
    // Counts cells about to be kept, refusing past the cap before they are.
    void CountCells(qsizetype more);
    void CheckCaps(const SheetCell& cell, int row);
    void FoundTitles();
    // The first wanted title the row lacks; empty when it has them all.
    QString MissingTitle(const SheetRow& row) const;
    [[noreturn]] void NoTitles() const;
    int KeptIndex(int column) const { return column < int(m_keptIndex.size()) ? m_keptIndex[column] : -1; }
    SheetCell* CellAt(int row, int index);
    void SpreadMerges();

    QStringList m_wanted;
    QString m_source;
    bool m_all; // no wanted titles: every column is kept
    SheetTable m_table;
    int m_titleRow = -1;
    QString m_firstMissing; // what the first non-empty row lacks, while the title row is looked for
    std::vector<int> m_keptIndex; // column -> index among the wanted titles, -1 when not kept
    SheetRow m_row; // the row being read, until its end
    int m_rowNumber = -1;
    qsizetype m_cells = 0;
    qsizetype m_chars = 0;
    std::vector<SheetRange> m_merges;
    std::set<std::pair<int, int>> m_sources; // top-left cells in columns not kept
    std::map<std::pair<int, int>, SheetCell> m_sourceCells;
    bool m_sourcePass = false;
};
