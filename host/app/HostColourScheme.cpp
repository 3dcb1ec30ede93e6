/*
 * Reads four colours from ini text and writes them as 32-bit numbers at fixed places in a byte
 * block. read starts from the member defaults and lets readFile lay one file after another over
 * the same object, so the last valid entry for a key wins. parseColour decides what counts as a
 * colour, and writeTo stores the result.
 */
#include "host/app/HostColourScheme.h"

#include "module/host/Qliniutils.h"
#include "platform/core/Errors.h"
#include "platform/widgets/Types.h"

#include <QtDebug>

#include <cstring>

const QString HostColourScheme::kSection = QStringLiteral("Colors");
const char* const HostColourScheme::kOddRowKey = "OddRowColor";
const char* const HostColourScheme::kEvenRowKey = "EvenRowColor";
const char* const HostColourScheme::kSelectedRowKey = "SelectedRowColor";
const char* const HostColourScheme::kMarkedFontKey = "MarkedFontColor";

HostColourScheme HostColourScheme::read(const QStringList& fileNames)
{
    HostColourScheme scheme;
    for (const QString& fileName : fileNames)
        scheme.readFile(fileName);
    return scheme;
}

// The try spans the whole file: colours taken before an error stay, and read goes on with the next
// file.
void HostColourScheme::readFile(const QString& fileName)
{
    try {
        const TqlIniFile ini(fileName);
        const auto take = [&](const char* key, QColor& colour) {
            const QString text = ini.ReadString(kSection, QLatin1String(key), QString());
            // A missing key and an empty value look alike here, and neither gives a warning.
            if (text.isEmpty())
                return;
            if (const auto parsed = parseColour(text))
                colour = *parsed;
            else
                qWarning().noquote() << QStringLiteral("%1: [%2] %3=%4 is not a colour; the default is used")
                                            .arg(fileName, kSection, QLatin1String(key), text);
        };
        take(kOddRowKey, oddRow);
        take(kEvenRowKey, evenRow);
        take(kSelectedRowKey, selectedRow);
        take(kMarkedFontKey, markedFont);
    } catch (const QlError& error) {
        qWarning().noquote() << error.message();
    }
}

std::optional<QColor> HostColourScheme::parseColour(const QString& text)
{
    const QString value = text.trimmed();
    if (value.isEmpty())
        return std::nullopt;
    bool ok = false;
    qulonglong number = 0;
    // For example "$0000FF" and "255" both give 255, which is pure red because red is the low
    // byte; "#FF0000" names the same colour through QColor below.
    if (value.startsWith(QLatin1Char('$')))
        number = value.mid(1).toULongLong(&ok, 16);
    else if (value.front().isDigit())
        number = value.toULongLong(&ok, 10);
    // A number above 0xFFFFFF, such as 16777216, is refused here and not tried as a name.
    if (ok)
        return number <= 0xFFFFFF ? std::optional(ColorFromColorRef(quint32(number))) : std::nullopt;
    const QColor colour = QColor::fromString(value);
    if (!colour.isValid())
        return std::nullopt;
    return colour;
}

// The block must reach at least byte 312, the end of the last colour (308 + 4). memcpy puts no
// alignment demand on the pointer.
void HostColourScheme::writeTo(unsigned char* block) const
{
    const auto put = [block](std::size_t offset, const QColor& colour) {
        const quint32 value = ColorRefFromColor(colour);
        std::memcpy(block + offset, &value, sizeof value);
    };
    put(kOddRowOffset, oddRow);
    put(kEvenRowOffset, evenRow);
    put(kSelectedRowOffset, selectedRow);
    put(kMarkedFontOffset, markedFont);
}
