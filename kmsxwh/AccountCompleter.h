#pragma once

#include "kmsxwh/AccountChart.h"

#include <QAbstractListModel>
#include <QCompleter>
#include <QSet>

#include <vector>

class TLineEditBase;

// The accounts a search found, as "code  name" rows whose edit value is the
// code; an account that is used already reads "code  name  已用", greyed,
// and comes after the others.
class AccountMatchModel : public QAbstractListModel
{
    Q_OBJECT
public:
    AccountMatchModel(const AccountChart& chart, QObject* parent);

    void setMatches(std::vector<int> matches);
    void setUsed(QSet<QString> codes);
    bool isUsed(int chartIndex) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    void putUsedLast();

    const AccountChart& m_chart;
    std::vector<int> m_matches;
    QSet<QString> m_used;
};

// The drop-down of matching accounts under an account code edit. Each change
// the user makes to the text (typing, pasting, a Chinese input method's
// commit) searches the chart and opens the list, or closes it when nothing
// matches; changes by code do not. The first candidate is highlighted; Up
// and Down choose, Enter or a click puts the code into the edit, Escape
// closes the list only. Accounts used already for the dialog's category and
// direction are marked and listed last (SetUsed).
class AccountCompleter : public QCompleter
{
    Q_OBJECT
public:
    // The most candidates the list holds.
    static constexpr int kMaxShown = 50;

    // The chart stays the caller's and must outlive the completer.
    AccountCompleter(TLineEditBase* edit, const AccountChart& chart);

    // The accounts the list holds now.
    QStringList ShownRows() const;
    // The codes to mark as used; the list open now is marked at once.
    void SetUsed(QSet<QString> codes);

private:
    void Search(const QString& text);
    void Take(const QString& code);

    TLineEditBase* m_edit;
    const AccountChart& m_chart;
    AccountMatchModel* m_matches;
};
