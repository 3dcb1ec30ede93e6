#pragma once

// Text order of the user's locale (QLocale()), from ICU's collation: for
// Chinese the pinyin order, 安徽 before 北京 before 重庆 before 上海, where
// code points would put 上海 first. Letter case is ignored (the secondary
// strength), accents are not. The collator is made once per thread and
// locale; a sort key is a byte string, and two keys compare with memcmp in
// the order of their texts.

#include <QLocale>
#include <QStringView>

#include <string>

namespace Collation {

// Appends the sort key of text to keys and returns its length, for callers
// that keep many keys in one buffer.
size_t appendSortKey(QStringView text, std::string& keys, const QLocale& locale = QLocale());

} // namespace Collation
