#pragma once

// Text order from ICU's collation, for the program's text locale: Chinese
// (zh_CN) unless the user's settings name another, whatever the operating
// system's locale (the program's texts are Chinese). For Chinese the pinyin
// order, 安徽 before 北京 before 重庆 before 上海, where code points would put
// 上海 first. Letter case is ignored (the secondary
// strength), accents are not. The collator is made once per thread and
// locale; a sort key is a byte string, and two keys compare with memcmp in
// the order of their texts.

#include <QLocale>
#include <QStringView>

#include <string>

namespace Collation {

// The locale texts are sorted for; zh_CN until setTextLocale names another
// (the host does, from the user's ini file). Safe from any thread.
QLocale textLocale();
void setTextLocale(const QLocale& locale);

// Appends the sort key of text to keys and returns its length, for callers
// that keep many keys in one buffer.
size_t appendSortKey(QStringView text, std::string& keys, const QLocale& locale = textLocale());

} // namespace Collation
