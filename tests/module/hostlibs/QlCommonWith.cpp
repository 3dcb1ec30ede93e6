// A host library qlCommon with its two exports, answering a few fixed
// dictionaries and a database time of 15:30.
#include "platform/core/Stdcall.h"

#include <QDate>
#include <QStringList>

#include <cstring>

namespace {

struct Dictionary
{
    const char* name; // in code page 936, as the caller passes it
    QStringList codes;
    QStringList captions;
};

// GBK bytes of the names, written out so that the library needs no converter.
const Dictionary dictionaries[] = {
    { "\xD3\xC3\xBB\xA7\xC1\xD0\xB1\xED", { "001", "002" },
        { QStringLiteral("张三"), QStringLiteral("李四") } }, // 用户列表
    { "\xBB\xF9\xBD\xF0\xD5\xCB\xCC\xD7", { "001", "002" },
        { QStringLiteral("甲"), QStringLiteral("乙") } }, // 基金账套
    { "\xD3\xC3\xBB\xA7\xD5\xCB\xCC\xD7", { "01", "02" },
        { QStringLiteral("总账"), QStringLiteral("明细") } }, // 用户账套
    { "\xB9\xDC\xC0\xED\xD5\xCB\xCC\xD7", { "9", "8" },
        { QStringLiteral("管"), QStringLiteral("理") } }, // 管理账套
    { "one", { "7" }, { QStringLiteral("唯一") } },
};

} // namespace

extern "C" __attribute__((visibility("default"))) int stdcall FillDictionaryToItems(
    const char* dictName, QStringList* values, QStringList* captions)
{
    for (const Dictionary& d : dictionaries) {
        if (std::strcmp(d.name, dictName) != 0)
            continue;
        if (values)
            *values = d.codes;
        if (captions)
            *captions = d.captions;
        return static_cast<int>(d.codes.size());
    }
    return 0;
}

// 14 March 2026, 15:30, as an OLE Automation date.
extern "C" __attribute__((visibility("default"))) double stdcall GetDatabaseDate()
{
    return static_cast<double>(QDate(1899, 12, 30).daysTo(QDate(2026, 3, 14))) + 15.5 / 24;
}
