#pragma once

#include "kmsxwh/AccountChart.h"

#include <QAbstractItemModel>
#include <QSet>

#include <vector>

// The chart of accounts as a tree, level by level as accountants read it:
// an account's parent is the longest other code that begins its code (1002
// above 100201), and an account without children is a leaf (末级科目).
// Columns: 科目代码, 科目名称, 末级科目 ("√" on leaves). Accounts used already
// are greyed.
//
// The tree is made once from the chart into flat arrays (no item per cell),
// so that a chart of tens of thousands of accounts opens at once. A search
// (ShowOnly) narrows it to the accounts found and the levels above them.
class AccountTreeModel : public QAbstractItemModel
{
    Q_OBJECT
public:
    enum Column { CodeColumn, NameColumn, LeafColumn, ColumnCount };

    // The chart stays the caller's and must outlive the model.
    AccountTreeModel(const AccountChart& chart, QObject* parent = nullptr);

    void SetUsed(QSet<QString> codes);
    // Shows only these accounts (chart indexes) and the levels above them;
    // ShowAll shows the whole chart again.
    void ShowOnly(const std::vector<int>& accounts);
    void ShowAll();

    // The chart index of a row; -1 for none.
    int AccountAt(const QModelIndex& index) const;
    // The row of an account (column 0); invalid when it is not shown.
    QModelIndex IndexOf(int account) const;
    bool IsLeaf(int account) const { return m_leaf[size_t(account)]; }
    // The parent of an account in the tree; -1 at the top level.
    int ParentOf(int account) const { return m_parent[size_t(account)]; }

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;

private:
    // Children of each node as one array: node n's children (chart indexes)
    // are m_children[m_first[n] .. m_first[n + 1]); node 0 is the root,
    // account a is node a + 1.
    struct Shown
    {
        std::vector<int> first;
        std::vector<int> children;
        std::vector<int> row; // each account's row under its parent; -1 when hidden
    };
    Shown Arrange(const std::vector<char>& shown) const;
    int ChildCount(int node) const;

    const AccountChart& m_chart;
    std::vector<int> m_parent;
    std::vector<char> m_leaf;
    std::vector<int> m_order; // chart indexes sorted by code
    Shown m_shown;
    QSet<QString> m_used;
};
