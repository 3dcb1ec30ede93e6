/*
 * Presents a flat list of accounts as a tree by working out parents from code prefixes. The
 * constructor sorts the indexes by code and finds each account's parent and leaf mark, which then
 * stay fixed. Arrange turns a set of visible accounts into the arrays that the index, row count
 * and parent methods read; searching only replaces those arrays within a model reset. An index
 * carries its account's number plus one as its id, which is also the account's node number, with 0
 * left for the root.
 */
#include "kmsxwh/AccountTreeModel.h"

#include <QBrush>
#include <QPalette>

#include <algorithm>

AccountTreeModel::AccountTreeModel(const AccountChart& chart, QObject* parent)
    : QAbstractItemModel(parent), m_chart(chart)
{
    const int count = chart.size();
    m_order.resize(size_t(count));
    for (int i = 0; i < count; ++i)
        m_order[size_t(i)] = i;
    // The host lists its chart in code order; sorting an ordered list costs
    // one comparison per account, and a list in another order still makes
    // the right tree.
    if (!std::is_sorted(m_order.begin(), m_order.end(),
            [&](int a, int b) { return chart.at(a).code < chart.at(b).code; }))
        std::stable_sort(m_order.begin(), m_order.end(),
            [&](int a, int b) { return chart.at(a).code < chart.at(b).code; });
    // In code order an account follows the accounts that begin its code:
    // the levels above it are the open ones on a stack.
    m_parent.assign(size_t(count), -1);
    m_leaf.assign(size_t(count), 1);
    std::vector<int> open;
    for (int account : m_order) {
        const QString& code = chart.at(account).code;
        // For 1002, 100201, 100202, 1101 in turn: 100202 pops 100201 and stops at 1002, its
        // parent; 1101 pops both and stands at the top level.
        while (!open.empty()) {
            const QString& above = chart.at(open.back()).code;
            // The code above must be strictly shorter, so two accounts with the same code become
            // siblings and not parent and child.
            if (above.size() < code.size() && code.startsWith(above))
                break;
            open.pop_back();
        }
        if (!open.empty()) {
            m_parent[size_t(account)] = open.back();
            m_leaf[size_t(open.back())] = 0;
        }
        open.push_back(account);
    }
    m_shown = Arrange(std::vector<char>(size_t(count), 1));
}

// Builds the child lists by counting: one pass counts the children of each node, a running sum
// turns the counts into start offsets, and a second pass puts the accounts in place. Both passes
// follow m_order, so siblings stand in code order. The work grows with the number of accounts,
// whatever the shape of the tree.
AccountTreeModel::Shown AccountTreeModel::Arrange(const std::vector<char>& shown) const
{
    Shown arranged;
    const size_t nodes = m_parent.size() + 1;
    arranged.first.assign(nodes + 1, 0);
    arranged.row.assign(m_parent.size(), -1);
    for (int account : m_order) {
        // A child is counted one slot past its parent's node, so that the sum below leaves each
        // node's start in its own slot. For 1002, 100201, 100202, 1101 as accounts 0 to 3 the
        // counts are 0,2,2,0,0,0 and the sums 0,2,4,4,4,4: the root's children lie at 0 and 1,
        // those of 1002 at 2 and 3.
        if (shown[size_t(account)])
            ++arranged.first[size_t(m_parent[size_t(account)] + 1) + 1];
    }
    for (size_t n = 1; n <= nodes; ++n)
        arranged.first[n] += arranged.first[n - 1];
    arranged.children.resize(size_t(arranged.first[nodes]));
    // The next free place of each node. It starts as a copy of the offsets, without the closing
    // entry, because first itself must stay unchanged.
    std::vector<int> next(arranged.first.begin(), arranged.first.end() - 1);
    for (int account : m_order) {
        if (!shown[size_t(account)])
            continue;
        const size_t node = size_t(m_parent[size_t(account)] + 1);
        // The row is the distance from the node's start, taken before next moves on. In the
        // example 1101 gets row 1 under the root.
        arranged.row[size_t(account)] = next[node] - arranged.first[node];
        arranged.children[size_t(next[node]++)] = account;
    }
    return arranged;
}

void AccountTreeModel::SetUsed(QSet<QString> codes)
{
    // Rows at every level change their look: the views read them anew.
    beginResetModel();
    m_used = std::move(codes);
    endResetModel();
}

void AccountTreeModel::ShowOnly(const std::vector<int>& accounts)
{
    std::vector<char> shown(m_parent.size(), 0);
    for (int account : accounts) {
        // Climbs from the account to the top level and stops at the first one already marked,
        // since everything above that was marked with it. After 100201 has marked 1002, 100202
        // marks itself and stops. A parent that is shown does not bring its other children with
        // it.
        for (int a = account; a >= 0 && !shown[size_t(a)]; a = m_parent[size_t(a)])
            shown[size_t(a)] = 1;
    }
    // Rows change their numbers with the arrangement, so indexes handed out before are void; the
    // reset tells the views to drop them.
    beginResetModel();
    m_shown = Arrange(shown);
    endResetModel();
}

void AccountTreeModel::ShowAll()
{
    beginResetModel();
    m_shown = Arrange(std::vector<char>(m_parent.size(), 1));
    endResetModel();
}

int AccountTreeModel::ChildCount(int node) const
{
    return m_shown.first[size_t(node) + 1] - m_shown.first[size_t(node)];
}

int AccountTreeModel::AccountAt(const QModelIndex& index) const
{
    return index.isValid() ? int(index.internalId()) - 1 : -1;
}

QModelIndex AccountTreeModel::IndexOf(int account) const
{
    // A row of -1 means hidden, so callers get an invalid index for an account the search left
    // out.
    if (account < 0 || size_t(account) >= m_parent.size() || m_shown.row[size_t(account)] < 0)
        return {};
    return createIndex(m_shown.row[size_t(account)], 0, quintptr(account + 1));
}

QModelIndex AccountTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    const int node = parent.isValid() ? AccountAt(parent) + 1 : 0;
    if (row < 0 || row >= ChildCount(node) || column < 0 || column >= ColumnCount)
        return {};
    // The children of a node lie side by side, so a row is a plain offset from the node's start.
    const int account = m_shown.children[size_t(m_shown.first[size_t(node)] + row)];
    return createIndex(row, column, quintptr(account + 1));
}

QModelIndex AccountTreeModel::parent(const QModelIndex& child) const
{
    const int account = AccountAt(child);
    // A top-level account has parent -1, for which IndexOf gives the invalid index that stands for
    // the root.
    return account < 0 ? QModelIndex() : IndexOf(m_parent[size_t(account)]);
}

int AccountTreeModel::rowCount(const QModelIndex& parent) const
{
    // Only column 0 has children, as Qt's tree views expect; the other cells of a row report none.
    if (parent.isValid() && parent.column() != 0)
        return 0;
    return ChildCount(parent.isValid() ? AccountAt(parent) + 1 : 0);
}

int AccountTreeModel::columnCount(const QModelIndex&) const
{
    return ColumnCount;
}

bool AccountTreeModel::hasChildren(const QModelIndex& parent) const
{
    return rowCount(parent) > 0;
}

QVariant AccountTreeModel::data(const QModelIndex& index, int role) const
{
    const int account = AccountAt(index);
    if (account < 0)
        return {};
    const AccountChart::Account& entry = m_chart.at(account);
    const bool used = !m_used.isEmpty() && m_used.contains(entry.code);
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case CodeColumn:
            return entry.code;
        case NameColumn:
            return used ? entry.name + QStringLiteral("（已用）") : entry.name;
        // The mark comes from the whole chart and not from the rows shown: an account whose
        // children a search hides is still no leaf.
        case LeafColumn:
            return IsLeaf(account) ? QStringLiteral("√") : QString();
        default:
            return {};
        }
    case Qt::ForegroundRole:
        return used ? QVariant(QBrush(QPalette().color(QPalette::Disabled, QPalette::Text))) : QVariant();
    case Qt::TextAlignmentRole:
        return index.column() == LeafColumn ? QVariant(Qt::AlignCenter) : QVariant();
    case Qt::ToolTipRole:
        return used ? QStringLiteral("该业务类别下已有此借贷方向、此科目代码的记录") : QVariant();
    default:
        return {};
    }
}

QVariant AccountTreeModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case CodeColumn:
        return QStringLiteral("科目代码");
    case NameColumn:
        return QStringLiteral("科目名称");
    case LeafColumn:
        return QStringLiteral("末级科目");
    default:
        return {};
    }
}
