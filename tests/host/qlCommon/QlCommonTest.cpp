/*
 * Looks up two functions of qlCommon.dll by name and calls them through typed pointers, checking
 * their results against a scripted business service. The exports are not handed the service: a
 * ScriptedBusinessService takes effect by being constructed, so where a test declares it decides
 * which calls run with one and which without. The order of statements in the tests therefore
 * matters. Dictionary names cross the library boundary as GBK bytes, the results as Qt string
 * lists or an OLE date.
 */
#include "host/qlCommon/qlCommon.h"
#include "module/host/Dllinterface.h"

#include "platform/core/Gbk.h"
#include "platform/core/Variant.h"
#include "support/ScriptedBusinessService.h"

#include <gtest/gtest.h>

#include <QDateTime>

namespace {

// The exports are reached as the module reaches them: by library and export
// name, from the library beside the executable.
TFillDictionaryToItems* fillDictionary()
{
    // The cast checks nothing, so the declared function type has to match the exported function
    // exactly.
    return reinterpret_cast<TFillDictionaryToItems*>(
        GetLibProcAddress(QStringLiteral("qlCommon.dll"), QStringLiteral("FillDictionaryToItems")));
}

TGetDatabaseDate* databaseDate()
{
    return reinterpret_cast<TGetDatabaseDate*>(
        GetLibProcAddress(QStringLiteral("qlCommon.dll"), QStringLiteral("GetDatabaseDate")));
}

TEST(QlCommon, FillsADictionaryPairwiseFromTheService)
{
    // A failed lookup must end the test here, as the calls below would go through a null pointer.
    ASSERT_NE(fillDictionary(), nullptr);
    ScriptedBusinessService service;
    // A dictionary is a pair of parallel lists, values first and captions second, so 001 belongs
    // to 甲 and 002 to 乙.
    service.dictionaries.insert(QStringLiteral("基金账套"),
        { { QStringLiteral("001"), QStringLiteral("002") }, { QStringLiteral("甲"), QStringLiteral("乙") } });
    // The old entries show that the lists are replaced: appending would leave three entries in
    // each.
    QStringList values { QStringLiteral("stale") };
    QStringList captions { QStringLiteral("stale") };

    const int n
        = fillDictionary()(Gbk::fromUnicode(QStringLiteral("基金账套")).constData(), &values, &captions);

    EXPECT_EQ(n, 2);
    EXPECT_EQ(values, (QStringList { QStringLiteral("001"), QStringLiteral("002") }));
    EXPECT_EQ(captions, (QStringList { QStringLiteral("甲"), QStringLiteral("乙") }));

    // Either list may be absent.
    QStringList only;
    EXPECT_EQ(fillDictionary()(Gbk::fromUnicode(QStringLiteral("基金账套")).constData(), nullptr, &only), 2);
    EXPECT_EQ(only, (QStringList { QStringLiteral("甲"), QStringLiteral("乙") }));
}

TEST(QlCommon, UnknownDictionaryOrNoServiceGivesNoEntries)
{
    // This part has to run before a service is constructed below.
    QStringList values { QStringLiteral("stale") };
    QStringList captions;
    EXPECT_EQ(
        fillDictionary()(Gbk::fromUnicode(QStringLiteral("用户列表")).constData(), &values, &captions), 0)
        << "no service installed";
    EXPECT_TRUE(values.isEmpty());

    ScriptedBusinessService service;
    // Filled again, so that the empty list afterwards is the work of the second call and not left
    // over from the first.
    values = { QStringLiteral("stale") };
    EXPECT_EQ(
        fillDictionary()(Gbk::fromUnicode(QStringLiteral("没有的字典")).constData(), &values, &captions), 0);
    EXPECT_TRUE(values.isEmpty());
    EXPECT_EQ(fillDictionary()(nullptr, &values, &captions), 0);
}

TEST(QlCommon, DatabaseDateComesFromTheServiceElseTheLocalClock)
{
    ASSERT_NE(databaseDate(), nullptr);
    // The clock is read before and after the call, and one second (1/86400 of a day) is allowed on
    // either side.
    const double before = Variant::oleDateFromDateTime(QDateTime::currentDateTime());
    const double local = databaseDate()();
    EXPECT_GE(local, before - 1.0 / 86400);
    EXPECT_LE(local, Variant::oleDateFromDateTime(QDateTime::currentDateTime()) + 1.0 / 86400);

    ScriptedBusinessService service;
    // The fraction is part of the check: 0.6458333 of 24 hours is about 15.5 hours, which a result
    // cut to the day would lose.
    service.date = 46000.6458333; // a day at 15:30
    EXPECT_DOUBLE_EQ(databaseDate()(), 46000.6458333);
}

} // namespace
