/*
 * Builds lookup structures over a list of accounts once and answers exact and partial searches
 * from them. The constructor fills the spans and the initials in step with the accounts, so index
 * i means the same account in all three. find and search rely on that and change nothing.
 */
#include "kmsxwh/AccountChart.h"

AccountChart::AccountChart(std::vector<Account> accounts) : m_accounts(std::move(accounts))
{
    m_spans.reserve(m_accounts.size());
    m_initials.reserve(m_accounts.size());
    m_byCode.reserve(qsizetype(m_accounts.size()));
    for (size_t i = 0; i < m_accounts.size(); ++i) {
        const Account& account = m_accounts[i];
        FoldedSpan span;
        // Offsets are taken after folding, which can change a text's length. A first account 1002
        // 银行存款 gets 0, 4 and 8, and the next code starts at 8.
        span.codeAt = m_folded.size();
        m_folded += account.code.toCaseFolded();
        span.nameAt = m_folded.size();
        m_folded += account.name.toCaseFolded();
        span.nameEnd = m_folded.size();
        m_spans.push_back(span);
        m_initials.emplace_back(account.name);
        // Of two equal codes the later one wins here, though search can list both.
        m_byCode.insert(account.code, int(i));
    }
}

const AccountChart::Account* AccountChart::find(const QString& code) const
{
    const auto it = m_byCode.constFind(code);
    return it == m_byCode.constEnd() ? nullptr : &m_accounts[size_t(*it)];
}

std::vector<int> AccountChart::search(QStringView typed, int limit) const
{
    std::vector<int> found;
    if (typed.isEmpty())
        return found;
    const PinyinInitials letters = PinyinInitials::Typed(typed);
    const QString folded = typed.toString().toCaseFolded();
    const QStringView all(m_folded);
    for (size_t i = 0; i < m_spans.size() && int(found.size()) < limit; ++i) {
        const FoldedSpan& span = m_spans[i];
        // Cutting out each piece keeps a match from running on into the neighbouring text.
        const QStringView code = all.sliced(span.codeAt, span.nameAt - span.codeAt);
        const QStringView name = all.sliced(span.nameAt, span.nameEnd - span.nameAt);
        if (code.startsWith(folded) || name.contains(folded) || m_initials[i].contains(letters))
            found.push_back(int(i));
    }
    return found;
}
