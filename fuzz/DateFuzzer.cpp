// The host's date texts and the OLE dates they travel as: qlStrToDateTime
// either reads a date or gives the default (its raising form raises exactly
// then), a date read is written back by qlDateToStr as the same day, and
// any OLE date, however far out of range, converts to a date or to none
// without undefined behaviour. The record-set's own date form (ISO,
// TextNumbers::parseDate) reads what Variant writes as the same moment to
// the second (Variant writes no milliseconds).

#include "fuzz/FuzzCheck.h"
#include "module/host/Qldateutils.h"
#include "platform/core/Errors.h"
#include "platform/core/Variant.h"
#include "platform/core/data/TextNumbers.h"

#include <cmath>
#include <cstring>

namespace {

constexpr double NoDate = -1e308;

void checkHostForm(const QString& text)
{
    const double read = qlStrToDateTime(text, NoDate);
    bool raised = false;
    try {
        FUZZ_CHECK(qlStrToDateTime(text) == read, "both forms read the same date");
    } catch (const QlError&) {
        raised = true;
    }
    FUZZ_CHECK(raised == (read == NoDate), "the raising form raises exactly for no date");
    if (raised)
        return;
    const QString written = qlDateToStr(read);
    FUZZ_CHECK(qlStrToDateTime(written, NoDate) == std::floor(read) || read < 0,
        "the day written reads back as that day");
    FUZZ_CHECK(Variant::dateTimeFromOleDate(qlStrToDateTime(written, NoDate)).date()
            == Variant::dateTimeFromOleDate(read).date(),
        "the day written is the day read");
}

void checkOleDate(double days)
{
    const QDateTime dateTime = Variant::dateTimeFromOleDate(days);
    const QString written = qlDateToStr(days);
    FUZZ_CHECK(dateTime.isValid() || written.isEmpty(), "no date is written as nothing");
    (void)Variant::fromOleDate(days).toString();
    if (dateTime.isValid())
        (void)Variant::oleDateFromDateTime(dateTime);
}

void checkIsoForm(const QString& text)
{
    const std::optional<double> days = TextNumbers::parseDate(text);
    if (!days)
        return;
    const QString written = Variant::fromOleDate(*days).toString();
    const std::optional<double> again = TextNumbers::parseDate(written);
    FUZZ_CHECK(again.has_value(), "a date Variant writes is read");
    const auto toTheSecond = [](double ole) {
        const QDateTime moment = Variant::dateTimeFromOleDate(ole);
        return moment.addMSecs(-moment.time().msec());
    };
    FUZZ_CHECK(toTheSecond(*again) == toTheSecond(*days), "read again, the same moment to the second");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    checkHostForm(text);
    checkIsoForm(text);
    if (size >= sizeof(double)) {
        double days;
        std::memcpy(&days, data, sizeof days);
        checkOleDate(days);
    }
    const double read = qlStrToDateTime(text, NoDate);
    if (read != NoDate)
        checkOleDate(read);
    return 0;
}
