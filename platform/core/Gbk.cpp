#include "platform/core/Gbk.h"

#include "platform/core/Errors.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace {

constexpr const char* converterName = "GBK";
constexpr char16_t replacementMark = 0xFFFD;

[[noreturn]] void raiseMissing(const char* name)
{
    throw QlError(QStringLiteral("缺少代码页 936 (GBK) 的文字转换器 \"%1\"：本机的 Qt 未带 ICU 支持，"
                                 "无法读写中文数据。请安装带 ICU 的 Qt 6 (libqt6core6 与 libicu)。")
                      .arg(QLatin1StringView(name)));
}

// One converter pair per thread: the converters keep no state between calls
// (Stateless), but they are not safe to share between threads.
QStringEncoder& encoder()
{
    thread_local QStringEncoder e(converterName, QStringConverter::Flag::Stateless);
    if (!e.isValid())
        raiseMissing(converterName);
    return e;
}

QStringDecoder& decoder()
{
    thread_local QStringDecoder d(converterName, QStringConverter::Flag::Stateless);
    if (!d.isValid())
        raiseMissing(converterName);
    return d;
}

bool isLead(uchar b)
{
    return b >= 0x81 && b <= 0xFE;
}

bool isTrail(uchar b)
{
    return b >= 0x40 && b <= 0xFE && b != 0x7F;
}

// Whether the bytes end in a lead byte that has no trail byte. The converter
// would drop such a byte without a word, so the caller marks it itself.
bool endsInCutLead(QByteArrayView bytes)
{
    qsizetype i = 0;
    const qsizetype n = bytes.size();
    while (i < n) {
        const auto b = static_cast<uchar>(bytes[i]);
        if (!isLead(b)) {
            ++i;
        } else if (i + 1 == n) {
            return true;
        } else {
            i += isTrail(static_cast<uchar>(bytes[i + 1])) ? 2 : 1;
        }
    }
    return false;
}

// UTF-16 units of the character at pos (2 for a surrogate pair).
qsizetype charUnits(QStringView text, qsizetype pos)
{
    if (text[pos].isHighSurrogate() && pos + 1 < text.size() && text[pos + 1].isLowSurrogate())
        return 2;
    return 1;
}

// GBK bytes of the character at pos, of the given units.
qsizetype charBytes(QStringView text, qsizetype pos, qsizetype units)
{
    const QChar c = text[pos];
    // ASCII is itself; what lies beyond U+FFFF or is a lone surrogate becomes "?".
    if (c.unicode() < 0x80 || c.isSurrogate())
        return 1;
    QByteArray bytes = encoder().encode(text.mid(pos, units));
    return bytes.size();
}

} // namespace

namespace Gbk {

void checkAvailable()
{
    detail::checkConverter(converterName);
}

QByteArray fromUnicode(QStringView text, qsizetype* replaced)
{
    QByteArray bytes;
    // The converter drops a high surrogate at the very end without a mark.
    if (!text.isEmpty() && text.back().isHighSurrogate()) {
        bytes = encoder().encode(text.first(text.size() - 1));
        bytes += '?';
    } else {
        bytes = encoder().encode(text);
    }
    if (replaced) {
        // The converter's only mark is "?", so every "?" beyond those of the
        // text stands for a character GBK cannot hold.
        *replaced = bytes.count('?') - text.count(u'?');
    }
    return bytes;
}

QString toUnicode(QByteArrayView bytes, qsizetype* invalid)
{
    QString text;
    if (endsInCutLead(bytes)) {
        text = decoder().decode(bytes.first(bytes.size() - 1));
        text += QChar(replacementMark);
    } else {
        text = decoder().decode(bytes);
    }
    // No valid GBK code reads as U+FFFD, so each one is a mark.
    if (invalid)
        *invalid = text.count(QChar(replacementMark));
    return text;
}

qsizetype byteLength(QStringView text)
{
    qsizetype total = 0;
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype units = charUnits(text, i);
        total += charBytes(text, i, units);
        i += units;
    }
    return total;
}

QString truncated(QStringView text, qsizetype maxBytes)
{
    qsizetype total = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype units = charUnits(text, i);
        total += charBytes(text, i, units);
        if (total > maxBytes)
            break;
        i += units;
    }
    return text.first(i).toString();
}

qsizetype byteOffset(QStringView text, qsizetype pos)
{
    pos = qBound<qsizetype>(0, pos, text.size());
    qsizetype total = 0;
    for (qsizetype i = 0; i < pos;) {
        const qsizetype units = charUnits(text, i);
        total += charBytes(text, i, units);
        i += units;
    }
    return total;
}

qsizetype positionOfByte(QStringView text, qsizetype offset)
{
    qsizetype total = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype units = charUnits(text, i);
        total += charBytes(text, i, units);
        if (total > offset)
            break;
        i += units;
    }
    return i;
}

} // namespace Gbk

namespace Gbk::detail {

void checkConverter(const char* name)
{
    if (!QStringEncoder(name).isValid() || !QStringDecoder(name).isValid())
        raiseMissing(name);
}

} // namespace Gbk::detail
