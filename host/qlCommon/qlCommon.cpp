#include "host/qlCommon/qlCommon.h"

#include "host/qlxaLib/BusinessGateway.h"
#include "host/qlxaLib/BusinessService.h"
#include "platform/core/Gbk.h"
#include "platform/core/Variant.h"

#include <QDateTime>

#include <exception>

namespace {

double localNow()
{
    return Variant::oleDateFromDateTime(QDateTime::currentDateTime());
}

} // namespace

// Nothing may leave an export as an exception: the caller is C.
int stdcall FillDictionaryToItems(const char* dictName, QStringList* values, QStringList* captions)
{
    if (values)
        values->clear();
    if (captions)
        captions->clear();
    BusinessService* service = BusinessGateway::service();
    if (!service || !dictName)
        return 0;
    QStringList codes;
    QStringList texts;
    int count = 0;
    try {
        count = service->dictionary(Gbk::toUnicode(dictName), codes, texts);
    } catch (const std::exception&) {
        return 0;
    }
    // The lists are filled pairwise: a service that answers lists of different
    // lengths gives only the pairs it has, and the count says so.
    count = qBound(0, count, static_cast<int>(qMin(codes.size(), texts.size())));
    if (values)
        *values = codes.mid(0, count);
    if (captions)
        *captions = texts.mid(0, count);
    return count;
}

double stdcall GetDatabaseDate()
{
    BusinessService* service = BusinessGateway::service();
    if (!service)
        return localNow();
    try {
        return service->databaseDate();
    } catch (const std::exception&) {
        return localNow();
    }
}
