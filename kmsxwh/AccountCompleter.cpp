/*
 * Feeds a completer's popup from the chart's own search instead of the completer's filtering. An
 * edit by the user runs the search, the chart indexes found go into the match model, and the popup
 * shows the model's rows. Taking a row writes its code back into the edit. The set of used codes
 * is kept apart from the matches, so either can change alone, and both changes sort the used
 * accounts to the end.
 */
#include "kmsxwh/AccountCompleter.h"

#include "platform/widgets/Edit.h"

#include <QAbstractItemView>
#include <QBrush>
#include <QPalette>

#include <algorithm>

AccountMatchModel::AccountMatchModel(const AccountChart& chart, QObject* parent)
    : QAbstractListModel(parent), m_chart(chart)
{
}

void AccountMatchModel::setMatches(std::vector<int> matches)
{
    beginResetModel();
    m_matches = std::move(matches);
    // The reordering stays inside the reset, so the views see only the finished order.
    putUsedLast();
    endResetModel();
}

void AccountMatchModel::setUsed(QSet<QString> codes)
{
    beginResetModel();
    m_used = std::move(codes);
    putUsedLast();
    endResetModel();
}

bool AccountMatchModel::isUsed(int chartIndex) const
{
    return !m_used.isEmpty() && m_used.contains(m_chart.at(chartIndex).code);
}

void AccountMatchModel::putUsedLast()
{
    // Being stable, the partition keeps the order within both groups: matches 3, 5, 8 with 5 used
    // become 3, 8, 5.
    std::stable_partition(m_matches.begin(), m_matches.end(), [this](int index) { return !isUsed(index); });
}

int AccountMatchModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_matches.size());
}

QVariant AccountMatchModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const int chartIndex = m_matches[size_t(index.row())];
    const AccountChart::Account& account = m_chart.at(chartIndex);
    const bool used = isUsed(chartIndex);
    if (role == Qt::DisplayRole)
        return account.code + QStringLiteral("  ") + account.name
            + (used ? QStringLiteral("  已用") : QString());
    // The completer reads its completion text from the edit role by default, so activating a row
    // passes on the bare code and not the displayed line.
    if (role == Qt::EditRole)
        return account.code;
    if (role == Qt::ForegroundRole && used)
        return QBrush(QPalette().color(QPalette::Disabled, QPalette::Text));
    if (role == Qt::ToolTipRole && used)
        return QStringLiteral("该业务类别下已有此借贷方向、此科目代码的记录");
    return {};
}

AccountCompleter::AccountCompleter(TLineEditBase* edit, const AccountChart& chart)
    : QCompleter(edit), m_edit(edit), m_chart(chart), m_matches(new AccountMatchModel(m_chart, this))
{
    setModel(m_matches);
    // The model holds the matches already; the completer shows them all.
    setCompletionMode(QCompleter::UnfilteredPopupCompletion);
    // Down on the last candidate stays there, rather than leaving the list
    // with nothing chosen.
    setWrapAround(false);
    // The edit is attached with setWidget and not with QLineEdit::setCompleter, so the line edit
    // does not start completions of its own beside Search.
    setWidget(edit);
    popup()->setObjectName(QStringLiteral("AccountList"));
    // Qt emits textEdited for the user's edits but not for setText.
    connect(edit, &QLineEdit::textEdited, this, &AccountCompleter::Search);
    connect(this, qOverload<const QString&>(&QCompleter::activated), this, &AccountCompleter::Take);
}

QStringList AccountCompleter::ShownRows() const
{
    QStringList rows;
    for (int row = 0; row < m_matches->rowCount(); ++row)
        rows << m_matches->index(row).data().toString();
    return rows;
}

void AccountCompleter::SetUsed(QSet<QString> codes)
{
    const bool open = popup()->isVisible();
    m_matches->setUsed(std::move(codes));
    // The model's reset drops the popup's current row, so the first one is made current again for
    // Enter.
    if (open && m_matches->rowCount() > 0)
        popup()->setCurrentIndex(completionModel()->index(0, 0));
}

void AccountCompleter::Search(const QString& text)
{
    // Text of blanks alone trims to nothing, finds nothing and so closes the list.
    m_matches->setMatches(m_chart.search(QStringView(text).trimmed(), kMaxShown));
    if (m_matches->rowCount() == 0) {
        popup()->hide();
        return;
    }
    complete();
    // The first candidate is the one Enter takes; Up and Down move from it.
    popup()->setCurrentIndex(completionModel()->index(0, 0));
}

void AccountCompleter::Take(const QString& code)
{
    m_edit->SetText(code);
    m_edit->setFocus();
}
