#pragma once

// Internal to the record set: the Sort expression, one or more fields
// separated by commas, each optionally followed by ASC or DESC (any case):
//   vc_km DESC, [l_ywlb] ASC
// A blank text gives no keys (store order).

#include "platform/core/data/RecordView.h"
#include "platform/core/data/Recordset.h"
#include "platform/core/data/RowSort.h"

#include <vector>

// Raises EDatabaseError naming the 1-based position of what does not parse
// or the field that is not there.
std::vector<RecordView::SortKey> parseSortExpression(const QString& text, const QList<FieldDef>& fields);
