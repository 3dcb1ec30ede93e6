#pragma once

// Internal to the record set: the order of a Sort expression.

#include "platform/core/data/RecordView.h"

#include <vector>

class RecordStore;

// The order a Sort expression gives two rows of the store, key by key: Null
// first, numbers and dates by value, text in the locale's order without
// regard to case (Collation); a descending key reversed; 0 when every key
// ties. sortRows leaves rows as a stable sort by this comparison would, by
// faster means.
int compareForSort(const RecordStore& store, const std::vector<RecordView::SortKey>& keys, int a, int b);
void sortRows(const RecordStore& store, std::vector<int>& rows, const std::vector<RecordView::SortKey>& keys);
