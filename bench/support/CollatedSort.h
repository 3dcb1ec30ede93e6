#pragma once

// The peer of a sort in the user's order: ICU sort keys of the locale's
// collator at the strength the product's order has (secondary: letter case
// ignored), one key for each distinct text, then std::stable_sort of the
// rows by key. A code-unit sort (std::stable_sort of the QStrings) does
// not do that work: it stands beside this peer, not in its place.

#include <QLocale>
#include <QString>

#include <string>
#include <string_view>
#include <vector>

struct UCollator;

namespace benchmark {
class State;
}

class CollatedTexts
{
public:
    // The rows' texts, each distinct text kept once and the rows naming
    // theirs by number, as a record set holds a column once it is loaded:
    // done before the clock runs, for the peer and the case alike.
    explicit CollatedTexts(const std::vector<QString>& rowTexts, const QLocale& locale = QLocale());
    ~CollatedTexts();
    CollatedTexts(const CollatedTexts&) = delete;
    CollatedTexts& operator=(const CollatedTexts&) = delete;

    // Makes the key of every distinct text: the part of a sort the clock
    // times.
    void makeKeys();
    std::string_view keyOfRow(size_t row) const { return m_keys[size_t(m_textOfRow[row])]; }
    size_t rows() const { return m_textOfRow.size(); }

private:
    UCollator* m_collator = nullptr;
    std::vector<QString> m_texts;
    std::vector<int> m_textOfRow;
    std::vector<std::string> m_keys;
};

// The peer case of a sort by one text field: each iteration makes the keys
// and sorts the rows by them.
void measureCollatedSort(benchmark::State& state, CollatedTexts& texts);
