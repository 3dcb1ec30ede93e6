#pragma once

#include "platform/core/Variant.h"

#include <QList>

#include <algorithm>
#include <memory>

// A list of Variants, such as the keys of the ticked rows of a list.
// IndexOf compares as Variant's ==: arrays element by element, text with
// regard to case, numbers by value. When all entries have the same shape (as
// the keys of one list have) it answers from a hash index, so filling a list
// of n keys while testing each for presence costs n, not n squared.
class TVariantList
{
public:
    TVariantList();
    ~TVariantList();
    TVariantList(const TVariantList&) = delete;
    TVariantList& operator=(const TVariantList&) = delete;

    int Count() const { return static_cast<int>(m_items.size()); }
    // Appends Value; its index.
    int Add(const Variant& Value);
    // Raise QlError for an index outside 0 .. Count() - 1.
    void Delete(int Index);
    const Variant& Get(int Index) const;
    // Index of the first entry equal to Value, -1 when there is none.
    int IndexOf(const Variant& Value) const;
    void Clear();

private:
    struct Index;
    QList<Variant> m_items;
    std::unique_ptr<Index> m_index;
};

using TListSortCompare = int (*)(void* Item1, void* Item2);

// Sorts List ascending by Compare (negative: Item1 first, 0: equal, positive:
// Item2 first). Stable: equal items keep their order.
template<typename T, typename Compare> void doListSort(QList<T*>& List, Compare compare)
{
    std::stable_sort(List.begin(), List.end(), [&](T* a, T* b) { return compare(a, b) < 0; });
}
