#pragma once

#include "platform/core/text/PinyinInitials.h"
#include "platform/core/text/PinyinSpelling.h"

#include <QHash>
#include <QString>
#include <QStringView>

#include <vector>

// The chart of accounts as the record dialog looks account codes up in it:
// by the exact code for the name beside the box, and by what the user typed
// for the drop-down of candidates. Made from the host's account list and
// kept while the list stays the same (KmsxwhMethods::KeptAccounts); it keeps
// the accounts in the order they came (code order).
class AccountChart
{
public:
    struct Account
    {
        QString code;
        QString name;
    };

    AccountChart() = default;
    explicit AccountChart(std::vector<Account> accounts);

    bool isEmpty() const { return m_accounts.empty(); }
    int size() const { return int(m_accounts.size()); }
    const Account& at(int index) const { return m_accounts[size_t(index)]; }

    // The account with exactly this code; nullptr when the chart has none.
    const Account* find(const QString& code) const;
    // Its index; -1 when the chart has none.
    int indexOf(const QString& code) const { return m_byCode.value(code, -1); }

    // The indexes of the accounts that what was typed finds, in chart order,
    // at most `limit`: a code that begins with it, a name that contains it,
    // or a name whose pinyin initials contain it ("yhck" and "yxck" find
    // 银行存款) or that it spells in full or mixed pinyin ("yinhangcunkuan",
    // "yinhck", "yhcunkuan"), ignoring case. Nothing typed finds nothing.
    std::vector<int> search(QStringView typed, int limit) const;

private:
    // Where an account's folded code and name stand in m_folded.
    struct FoldedSpan
    {
        qsizetype codeAt;
        qsizetype nameAt;
        qsizetype nameEnd;
    };

    std::vector<Account> m_accounts;
    // Codes and names case-folded once, so that a search compares them as
    // they stand with the typed text folded the same way (a comparison that
    // folds as it goes costs most of a search), and laid end to end in one
    // text, so that a search reads memory in order instead of one string
    // allocation after another.
    QString m_folded;
    std::vector<FoldedSpan> m_spans;
    std::vector<PinyinInitials> m_initials;
    std::vector<Pinyin::LetterSet> m_spellingLetters;
    QHash<QString, int> m_byCode;
};
