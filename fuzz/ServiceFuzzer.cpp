// The business service over a parameter document of any shape, on a fresh
// in-memory database per input, as a user who may add and edit but not
// delete: every answer is one of the documented codes (a negative one with
// a reason and no result), a refusal leaves every record as it was, and no
// record is ever deleted. The document is either the input's own bytes or
// one built from fuzzed values for the names the methods read, so that the
// checks past the parser are reached too.

#include "fuzz/FuzzCheck.h"
#include "host/service/sqlite/SqliteBusinessService.h"

#include <QStringList>

#include <fuzzer/FuzzedDataProvider.h>

namespace {

using Service = SqliteBusinessService;

std::unique_ptr<Service> makeService()
{
    auto service = std::make_unique<Service>(QStringLiteral(":memory:"), QStringLiteral("clerk"));
    service->addCategory(1, QStringLiteral("股票买入"));
    service->addCategory(2, QStringLiteral("债券买入"));
    for (const char* code : { "1001", "1002", "1101" })
        service->addAccount(QString::fromLatin1(code), QStringLiteral("科目"), 1);
    service->addUser(QStringLiteral("clerk"), QStringLiteral("李华"));
    service->setFormGrant(QStringLiteral("clerk"), Service::kKmsxwhWindow, 1);
    QString result;
    QString error;
    for (const char* km : { "1001", "1101" }) {
        const QString doc = QStringLiteral("<param ywlb=\"1\" jdfx=\"1\" km=\"%1\"/>").arg(QLatin1String(km));
        FUZZ_CHECK(service->call(QStringLiteral("KMSXWH_Add_cg"), doc, result, error) > 0, "fixture record");
    }
    return service;
}

QStringList records(Service& service)
{
    QString result;
    QString error;
    FUZZ_CHECK(
        service.call(QStringLiteral("KMSXWH_List"), QStringLiteral("<param ywlb=\"0\"/>"), result, error)
            == 0,
        "the list of every record answers");
    // The rows' values lie between the row elements' attributes; the text
    // itself is compared, as it comes from one writer.
    return result.split(QStringLiteral("<z:row"));
}

QString takeText(FuzzedDataProvider& in, size_t max)
{
    const std::string bytes = in.ConsumeRandomLengthString(max);
    return QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
}

// Values near the valid ones, so that a document often passes the parser and
// reaches the rules behind it.
QString takeValue(FuzzedDataProvider& in)
{
    static const char* const known[] = { "", "0", "1", "2", "3", "5", "6", "-1", "1001", "1002", "1101",
        "9999", " 1", "1.5", "1&#0;zzz", "1101&#0;", "&amp;", "9223372036854775808" };
    if (in.ConsumeBool())
        return QString::fromLatin1(known[in.ConsumeIntegralInRange<size_t>(0, std::size(known) - 1)]);
    return takeText(in, 24);
}

QString escaped(const QString& value, bool raw)
{
    if (raw)
        return value; // a reference such as &#0; goes in as written
    QString text = value;
    text.replace(u'&', QLatin1String("&amp;"))
        .replace(u'"', QLatin1String("&quot;"))
        .replace(u'<', QLatin1String("&lt;"));
    return text;
}

QString buildDocument(FuzzedDataProvider& in)
{
    static const char* const names[] = { "ywlb", "jdfx", "km", "old_jdfx", "old_km", "ywlbmc" };
    const bool asElements = in.ConsumeBool();
    QString doc = QStringLiteral("<param");
    QString children;
    const int count = in.ConsumeIntegralInRange<int>(0, 8);
    for (int i = 0; i < count; ++i) {
        const QString name
            = QString::fromLatin1(names[in.ConsumeIntegralInRange<size_t>(0, std::size(names) - 1)]);
        const QString value = escaped(takeValue(in), in.ConsumeBool());
        if (asElements)
            children += QStringLiteral("<%1>%2</%1>").arg(name, value);
        else
            doc += QStringLiteral(" %1=\"%2\"").arg(name, value);
    }
    return asElements ? doc + QStringLiteral(">") + children + QStringLiteral("</param>")
                      : doc + QStringLiteral("/>");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);
    static const char* const methods[] = { "KMSXWH_ywlbList", "KMSXWH_List", "KMSXWH_Item", "KMSXWH_Add_cg",
        "KMSXWH_Edit_cg", "KMSXWH_Del_cg" };
    const size_t pick = in.ConsumeIntegralInRange<size_t>(0, std::size(methods));
    const QString method = pick < std::size(methods) ? QString::fromLatin1(methods[pick]) : takeText(in, 16);
    const QString params = in.ConsumeBool() ? buildDocument(in) : takeText(in, in.remaining_bytes());

    const std::unique_ptr<Service> service = makeService();
    const QStringList before = records(*service);
    QString result;
    QString error;
    const qint64 code = service->call(method, params, result, error);
    const QStringList after = records(*service);

    FUZZ_CHECK(code >= Service::Gone, "only the documented codes");
    if (code < 0) {
        FUZZ_CHECK(!error.isEmpty(), "a refusal says why");
        FUZZ_CHECK(result.isEmpty(), "a refusal answers no result");
        FUZZ_CHECK(after == before, "a refusal changes nothing");
    }
    if (method == QLatin1String("KMSXWH_Del_cg"))
        FUZZ_CHECK(code < 0, "a user without the delete right deletes nothing");
    if (method == QLatin1String("KMSXWH_Add_cg") && code > 0)
        FUZZ_CHECK(after.size() == before.size() + 1, "an add adds one record");
    else
        FUZZ_CHECK(after.size() == before.size(), "nothing else changes the number of records");
    return 0;
}
