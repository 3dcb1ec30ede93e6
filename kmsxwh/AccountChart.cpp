/*
 * Looks accounts up in a fixed list, by exact code through a hash and by typed text through a scan
 * in list order. The constructor does the costly work once: it folds the texts and prepares each
 * account's pinyin initials and spelling letters. All of these arrays share the account's index,
 * which is also what a search returns.
 */
#include "kmsxwh/AccountChart.h"

AccountChart::AccountChart(std::vector<Account> accounts) : m_accounts(std::move(accounts))
{
    m_spans.reserve(m_accounts.size());
    m_initials.reserve(m_accounts.size());
    m_spellingLetters.reserve(m_accounts.size());
    m_byCode.reserve(qsizetype(m_accounts.size()));
    for (size_t i = 0; i < m_accounts.size(); ++i) {
        const Account& account = m_accounts[i];
        FoldedSpan span;
        // The offsets are read from the growing text, so they hold even where folding changes a
        // length. A first account 1002 现金 gives codeAt 0, nameAt 4 and nameEnd 6.
        span.codeAt = m_folded.size();
        m_folded += account.code.toCaseFolded();
        span.nameAt = m_folded.size();
        m_folded += account.name.toCaseFolded();
        span.nameEnd = m_folded.size();
        m_spans.push_back(span);
        m_initials.emplace_back(account.name);
        m_spellingLetters.push_back(Pinyin::spellingLetters(account.name));
        // When two accounts have the same code, the later index replaces the earlier one here.
        m_byCode.insert(account.code, int(i));
    }
}

const AccountChart::Account* AccountChart::find(const QString& code) const
{
    const auto it = m_byCode.constFind(code);
    // The pointer leads into the chart's own vector and lasts no longer than the chart.
    return it == m_byCode.constEnd() ? nullptr : &m_accounts[size_t(*it)];
}

std::vector<int> AccountChart::search(QStringView typed, int limit) const
{
    std::vector<int> found;
    if (typed.isEmpty())
        return found;
    const PinyinInitials letters = PinyinInitials::Typed(typed);
    const QString folded = typed.toString().toCaseFolded();
    // Full and mixed pinyin: letters and digits only, each letter one that
    // the name's readings hold. Digits alone are no pinyin (the name's own
    // digits are found as a part of it).
    Pinyin::LetterSet typedLetters = 0;
    bool spellable = true;
    for (const QChar c : folded) {
        if (c >= u'a' && c <= u'z')
            typedLetters |= Pinyin::LetterSet(1) << (c.unicode() - u'a');
        else if (c < u'0' || c > u'9')
            spellable = false;
    }
    spellable = spellable && typedLetters != 0;
    const QStringView all(m_folded);
    for (size_t i = 0; i < m_spans.size() && int(found.size()) < limit; ++i) {
        const FoldedSpan& span = m_spans[i];
        const QStringView code = all.sliced(span.codeAt, span.nameAt - span.codeAt);
        const QStringView name = all.sliced(span.nameAt, span.nameEnd - span.nameAt);
        // The letter mask spares most names the costlier spells call: typed "yh" sets bits 24 and
        // 7, and a name lacking either is passed over.
        if (code.startsWith(folded) || name.contains(folded) || m_initials[i].contains(letters)
            || (spellable && (typedLetters & ~m_spellingLetters[i]) == 0
                && Pinyin::spells(m_accounts[i].name, folded)))
            found.push_back(int(i));
    }
    return found;
}
