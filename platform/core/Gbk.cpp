#include "platform/core/Gbk.h"

#include "platform/core/Errors.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <QVarLengthArray>

#include <algorithm>
#include <cstring>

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
// would drop such a byte without a word, so the caller marks it itself. A
// byte that can be neither lead nor trail (below 0x40, 0x7F, 0xFF) stands
// alone, so the pairing is read from the last such byte on, not from the
// start.
bool endsInCutLead(QByteArrayView bytes)
{
    const qsizetype n = bytes.size();
    qsizetype i = n;
    while (i > 0) {
        const auto b = static_cast<uchar>(bytes[i - 1]);
        if (b < 0x40 || b == 0x7F || b == 0xFF)
            break;
        --i;
    }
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

// Writes the UTF-8 form of a character at o; answers the end.
char* appendUtf8(char* o, char32_t c)
{
    if (c < 0x80) {
        *o++ = char(c);
    } else if (c < 0x800) {
        *o++ = char(0xC0 | (c >> 6));
        *o++ = char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        *o++ = char(0xE0 | (c >> 12));
        *o++ = char(0x80 | ((c >> 6) & 0x3F));
        *o++ = char(0x80 | (c & 0x3F));
    } else {
        *o++ = char(0xF0 | (c >> 18));
        *o++ = char(0x80 | ((c >> 12) & 0x3F));
        *o++ = char(0x80 | ((c >> 6) & 0x3F));
        *o++ = char(0x80 | (c & 0x3F));
    }
    return o;
}

// UTF-16 units of the character at pos (2 for a surrogate pair).
qsizetype charUnits(QStringView text, qsizetype pos)
{
    if (text[pos].isHighSurrogate() && pos + 1 < text.size() && text[pos + 1].isLowSurrogate())
        return 2;
    return 1;
}

// The converter drops a "default ignorable" character that the code page
// lacks (a variation selector, a zero-width joiner, a bidirectional mark)
// instead of writing "?"; these are the ones it may drop.
bool mayBeDropped(char16_t c)
{
    return c == 0x00AD || c == 0x034F || c == 0x061C || (c >= 0x115F && c <= 0x1160)
        || (c >= 0x17B4 && c <= 0x17B5) || (c >= 0x180B && c <= 0x180F) || (c >= 0x200B && c <= 0x200F)
        || (c >= 0x202A && c <= 0x202E) || (c >= 0x2060 && c <= 0x206F) || c == 0x3164
        || (c >= 0xFE00 && c <= 0xFE0F) || c == 0xFEFF || c == 0xFFA0 || (c >= 0xFFF0 && c <= 0xFFF8);
}

// What GBK cannot hold and the converter would not mark: characters beyond
// U+FFFF, lone surrogates, and default ignorables the code page lacks.
bool needsOwnMark(QChar c)
{
    if (c.isSurrogate())
        return true;
    if (!mayBeDropped(c.unicode()))
        return false;
    const QByteArray bytes = encoder().encode(QStringView(&c, 1));
    return bytes.isEmpty();
}

// GBK bytes of the character at pos, of the given units.
qsizetype charBytes(QStringView text, qsizetype pos, qsizetype units)
{
    const QChar c = text[pos];
    // ASCII is itself; what the converter cannot hold becomes "?".
    if (c.unicode() < 0x80 || needsOwnMark(c))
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
    // ASCII is copied as it is; each run of other characters goes through
    // the converter. A character takes at most two bytes, so the output is
    // sized once and cut to its length.
    const char16_t* p = text.utf16();
    const qsizetype n = text.size();
    QByteArray bytes(2 * n, Qt::Uninitialized);
    char* o = bytes.data();
    QStringEncoder& encode = encoder();
    QString marked;
    for (qsizetype i = 0; i < n;) {
        const qsizetype start = i;
        if (p[i] < 0x80) {
            while (i < n && p[i] < 0x80)
                *o++ = char(p[i++]);
            continue;
        }
        while (i < n && p[i] >= 0x80)
            ++i;
        QStringView run = text.sliced(start, i - start);
        // What the converter would drop without a mark (a character beyond
        // U+FFFF in plane 14, a high surrogate at the very end, a default
        // ignorable character) is made "?" here first; so is everything
        // beyond U+FFFF and every lone surrogate, which GBK cannot hold
        // either.
        if (std::any_of(run.begin(), run.end(),
                [](QChar c) { return c.isSurrogate() || mayBeDropped(c.unicode()); })) {
            marked.clear();
            for (qsizetype k = 0; k < run.size();) {
                const qsizetype units = charUnits(run, k);
                marked += needsOwnMark(run[k]) ? QChar(u'?') : run[k];
                k += units;
            }
            run = marked;
        }
        o = encode.appendToBuffer(o, run);
    }
    bytes.truncate(o - bytes.constData());
    if (replaced) {
        // The converter's only mark is "?", so every "?" beyond those of the
        // text stands for a character GBK cannot hold.
        *replaced = bytes.count('?') - text.count(u'?');
    }
    return bytes;
}

namespace {

// The end of the run of bytes other than ASCII that starts at `start`: two
// at a time where a lead byte has its trail byte (which may be ASCII).
qsizetype otherRunEnd(QByteArrayView bytes, qsizetype start)
{
    const auto* p = reinterpret_cast<const uchar*>(bytes.data());
    const qsizetype n = bytes.size();
    qsizetype i = start;
    while (i < n && p[i] >= 0x80)
        i += isLead(p[i]) && i + 1 < n && isTrail(p[i + 1]) ? 2 : 1;
    return i;
}

// Decodes a run of bytes other than ASCII to out; answers the end. A lead
// byte cut off by the run's end (by the end of the bytes, or by a byte that
// is no trail byte) is marked here, as the converter would drop it.
QChar* decodeRun(QByteArrayView run, QChar* out)
{
    const bool cut = endsInCutLead(run);
    QChar* end = decoder().appendToBuffer(out, cut ? run.first(run.size() - 1) : run);
    if (cut)
        *end++ = QChar(replacementMark);
    return end;
}

} // namespace

QString toUnicode(QByteArrayView bytes, qsizetype* invalid)
{
    // The converter on the whole text at once: over ASCII it is faster than
    // a split into runs.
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

QByteArray toUtf8(QByteArrayView bytes, qsizetype* invalid)
{
    const auto* p = reinterpret_cast<const uchar*>(bytes.data());
    const qsizetype n = bytes.size();
    // A byte of GBK becomes at most three bytes of UTF-8 (a character of
    // one byte, 0x80 or 0xFF, or a faulty byte's U+FFFD), one of ASCII one:
    // the output is sized once for the worst case and cut to its length.
    qsizetype others = 0;
    for (qsizetype i = 0; i < n; ++i)
        others += p[i] >> 7;
    QByteArray out(n + 2 * others, Qt::Uninitialized);
    char* o = out.data();
    QVarLengthArray<QChar, 256> units;
    qsizetype marks = 0;
    for (qsizetype i = 0; i < n;) {
        if (p[i] < 0x80) {
            const qsizetype start = i;
            while (i < n && p[i] < 0x80)
                ++i;
            std::memcpy(o, p + start, size_t(i - start));
            o += i - start;
            continue;
        }
        const qsizetype end = otherRunEnd(bytes, i);
        units.resize(end - i + 1);
        const QChar* unitsEnd = decodeRun(bytes.sliced(i, end - i), units.data());
        i = end;
        for (const QChar* u = units.data(); u < unitsEnd; ++u) {
            char32_t c = u->unicode();
            if (u->isHighSurrogate() && u + 1 < unitsEnd && u[1].isLowSurrogate()) {
                c = QChar::surrogateToUcs4(*u, u[1]);
                ++u;
            }
            if (c == replacementMark)
                ++marks;
            o = appendUtf8(o, c);
        }
    }
    out.truncate(o - out.constData());
    if (invalid)
        *invalid = marks;
    return out;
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
