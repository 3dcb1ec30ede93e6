// The host's own ini file (beside the executable) with any content: the
// colour scheme is read without fail, each colour either as the file states
// it or its default, and written into the block at its four places only;
// the account date is the local day moved by the file's date step, and
// travels as an OLE date and as the host's date text without changing.

#include "framework/qlPubUtils.h"
#include "fuzz/FuzzCheck.h"
#include "fuzz/FuzzHost.h"
#include "fuzz/ScratchFile.h"
#include "host/app/HostColourScheme.h"
#include "module/host/Qldateutils.h"
#include "module/host/Qliniutils.h"
#include "platform/core/Variant.h"

#include <QCoreApplication>

#include <array>

namespace {

void checkColours(const QString& path)
{
    const HostColourScheme scheme = HostColourScheme::read(path);
    const HostColourScheme defaults;
    const TqlIniFile ini(path);
    const struct
    {
        const char* key;
        QColor read;
        QColor byDefault;
    } colours[] = {
        { HostColourScheme::kOddRowKey, scheme.oddRow, defaults.oddRow },
        { HostColourScheme::kEvenRowKey, scheme.evenRow, defaults.evenRow },
        { HostColourScheme::kSelectedRowKey, scheme.selectedRow, defaults.selectedRow },
        { HostColourScheme::kMarkedFontKey, scheme.markedFont, defaults.markedFont },
    };
    for (const auto& colour : colours) {
        const QString text = ini.ReadString(HostColourScheme::kSection, QLatin1String(colour.key), QString());
        const std::optional<QColor> stated = HostColourScheme::parseColour(text);
        FUZZ_CHECK(colour.read == (stated ? *stated : colour.byDefault), "a colour as stated or its default");
    }

    std::array<unsigned char, HostColourScheme::kBlockSize> block;
    block.fill(0xA5);
    scheme.writeTo(block.data());
    for (size_t i = 0; i < block.size(); ++i) {
        const bool colourByte = (i >= 256 && i < 264) || (i >= 268 && i < 272) || (i >= 308 && i < 312);
        FUZZ_CHECK(colourByte || block[i] == 0xA5, "only the colours' bytes are written");
    }
}

void checkAccountDate(const QString& path)
{
    int step = 0;
    ReadIniValue(path, QStringLiteral("SysInfo"), QStringLiteral("AccountDateStep"), step);
    const QDate before = QDate::currentDate();
    const QDateTime account = GetAccountDate();
    const QDate after = QDate::currentDate();
    FUZZ_CHECK(account.date() == before.addDays(step) || account.date() == after.addDays(step),
        "the local day moved by the step");
    if (!account.isValid())
        return;
    FUZZ_CHECK(account.time() == QTime(0, 0), "at midnight");
    // The filter dialog puts the account date into its date boxes this way.
    const QDateTime travelled = Variant::dateTimeFromOleDate(Variant::oleDateFromDateTime(account));
    FUZZ_CHECK(travelled == account, "as an OLE date, the same moment");
    const int year = account.date().year();
    if (year >= 100 && year <= 9999) {
        const double read = qlStrToDateTime(qlDateToStr(account), -1e300);
        FUZZ_CHECK(Variant::dateTimeFromOleDate(read) == account, "as the host's date text, the same day");
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QCoreApplication app(*argc, *argv);
    WithoutHostLibrariesOrMessages();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const ScratchFile ini(HostIniFileName());
    ini.write(QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)));
    checkColours(ini.path());
    checkAccountDate(ini.path());
    return 0;
}
