/*
 * Puts rows in a locale's order by comparing ICU sort keys instead of texts, and times that work.
 * The constructor opens the collator and numbers the distinct texts; makeKeys gives each text its
 * key, and keyOfRow leads from a row through its text's number to that key. Keys must be made
 * before one is asked for, and the next makeKeys ends the views handed out before.
 */
#include "support/CollatedSort.h"

#include <QHash>

#include <benchmark/benchmark.h>

#include <unicode/ucol.h>

#include <algorithm>
#include <stdexcept>

CollatedTexts::CollatedTexts(const std::vector<QString>& rowTexts, const QLocale& locale)
{
    UErrorCode status = U_ZERO_ERROR;
    m_collator = ucol_open(locale.name().toLatin1().constData(), &status);
    if (U_FAILURE(status))
        throw std::runtime_error(u_errorName(status));
    ucol_setStrength(m_collator, UCOL_SECONDARY);
    QHash<QString, int> seen;
    m_textOfRow.reserve(rowTexts.size());
    for (const QString& text : rowTexts) {
        auto at = seen.constFind(text);
        if (at == seen.constEnd()) {
            at = seen.insert(text, int(m_texts.size()));
            m_texts.push_back(text);
        }
        m_textOfRow.push_back(*at);
    }
}

CollatedTexts::~CollatedTexts()
{
    ucol_close(m_collator);
}

void CollatedTexts::makeKeys()
{
    m_keys.assign(m_texts.size(), std::string());
    for (size_t i = 0; i < m_texts.size(); ++i) {
        const auto* source = reinterpret_cast<const UChar*>(m_texts[i].utf16());
        const auto length = int32_t(m_texts[i].size());
        std::string& key = m_keys[i];
        // Four bytes a unit and 16 more is a first guess: 20 units get 96 bytes. ICU returns the
        // size the key needs, so a longer one is made again at that size.
        key.resize(size_t(length) * 4 + 16);
        auto needed = ucol_getSortKey(
            m_collator, source, length, reinterpret_cast<uint8_t*>(key.data()), int32_t(key.size()));
        if (size_t(needed) > key.size()) {
            key.resize(size_t(needed));
            needed
                = ucol_getSortKey(m_collator, source, length, reinterpret_cast<uint8_t*>(key.data()), needed);
        }
        key.resize(size_t(needed) - 1); // without the terminating zero
    }
}

void measureCollatedSort(benchmark::State& state, CollatedTexts& texts)
{
    struct Item
    {
        std::string_view key;
        int row;
    };
    for (auto _ : state) {
        texts.makeKeys();
        std::vector<Item> sorted;
        sorted.reserve(texts.rows());
        for (size_t row = 0; row < texts.rows(); ++row)
            sorted.push_back({ texts.keyOfRow(row), int(row) });
        // std::string_view compares unsigned bytes, the order ICU sort keys are made for; rows
        // with equal keys keep their row order.
        std::stable_sort(
            sorted.begin(), sorted.end(), [](const Item& a, const Item& b) { return a.key < b.key; });
        benchmark::DoNotOptimize(sorted.front());
    }
}
