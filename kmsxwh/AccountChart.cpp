#include "kmsxwh/AccountChart.h"

AccountChart::AccountChart(std::vector<Account> accounts) : m_accounts(std::move(accounts))
{
    m_foldedCodes.reserve(m_accounts.size());
    m_foldedNames.reserve(m_accounts.size());
    m_initials.reserve(m_accounts.size());
    m_byCode.reserve(qsizetype(m_accounts.size()));
    for (size_t i = 0; i < m_accounts.size(); ++i) {
        m_foldedCodes.push_back(m_accounts[i].code.toCaseFolded());
        m_foldedNames.push_back(m_accounts[i].name.toCaseFolded());
        m_initials.emplace_back(m_accounts[i].name);
        m_byCode.insert(m_accounts[i].code, int(i));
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
    for (size_t i = 0; i < m_accounts.size() && int(found.size()) < limit; ++i) {
        if (m_foldedCodes[i].startsWith(folded) || m_foldedNames[i].contains(folded)
            || m_initials[i].contains(letters))
            found.push_back(int(i));
    }
    return found;
}
