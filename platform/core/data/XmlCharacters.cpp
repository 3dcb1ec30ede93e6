/*
 * Judges single positions of an XML text and turns checked attribute values into plain UTF-8.
 * isAllowedReference and faultAt share the same helpers, so a reference is refused and described
 * by one set of rules. normaliseAttribute does no checking of its own: it relies on its input
 * having passed firstFault, and has no path for a bad reference.
 */
#include "platform/core/data/XmlCharacters.h"

namespace {

// The reference that starts at `at` without its '&' and ';', and whether
// it is one; a reference is at most eleven bytes.
bool referenceAt(std::string_view text, size_t at, std::string_view* ref)
{
    // The search for ';' gives up twelve bytes after the '&', so a stray '&' in a long text costs
    // a few steps and not a scan to the end.
    size_t end = at + 1;
    while (end < text.size() && end - at < 12 && text[end] != ';')
        ++end;
    if (end >= text.size() || text[end] != ';')
        return false;
    *ref = text.substr(at + 1, end - at - 1);
    return true;
}

// The size test also guards referencedCharacter, which reads ref[1] without looking.
bool isCharacterReference(std::string_view ref)
{
    return ref.size() > 1 && ref[0] == '#';
}

// The character a character reference names; false when it names none
// that XML allows.
bool referencedCharacter(std::string_view ref, char32_t* cp)
{
    const bool hex = ref[1] == 'x';
    const std::string_view digits = ref.substr(hex ? 2 : 1);
    // Eight digits bound the value: FFFFFFFF just fits 32 bits, so the sum below cannot wrap round
    // to an allowed character. Leading zeros count towards the eight.
    if (digits.empty() || digits.size() > 8)
        return false;
    char32_t value = 0;
    for (char d : digits) {
        int v = -1;
        if (d >= '0' && d <= '9')
            v = d - '0';
        else if (hex && d >= 'a' && d <= 'f')
            v = d - 'a' + 10;
        else if (hex && d >= 'A' && d <= 'F')
            v = d - 'A' + 10;
        if (v < 0)
            return false;
        value = value * (hex ? 16 : 10) + char32_t(v);
    }
    *cp = value;
    return XmlText::isXmlChar(value);
}

bool isPredefinedEntity(std::string_view ref)
{
    return ref == "amp" || ref == "lt" || ref == "gt" || ref == "quot" || ref == "apos";
}

// U+20AC, for example, takes the third branch and becomes E2 82 AC. The value must already have
// passed isXmlChar, since surrogates are not looked for here.
void appendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

} // namespace

namespace XmlCharacters {

bool isAllowedReference(std::string_view text, size_t at)
{
    std::string_view ref;
    char32_t cp = 0;
    return referenceAt(text, at, &ref)
        && (isCharacterReference(ref) ? referencedCharacter(ref, &cp) : isPredefinedEntity(ref));
}

QString faultAt(std::string_view text, size_t at)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    if (p[at] == '&') {
        std::string_view ref;
        if (!referenceAt(text, at, &ref))
            return QStringLiteral("'&' that starts no reference");
        const QString spelt = QString::fromLatin1(ref.data(), qsizetype(ref.size()));
        if (isCharacterReference(ref))
            return QStringLiteral("character reference '&%1;' to no allowed character").arg(spelt);
        return QStringLiteral("unknown entity '&%1;'").arg(spelt);
    }
    if (p[at] < 0x80)
        return QStringLiteral("control character U+%1").arg(uint(p[at]), 4, 16, QLatin1Char('0'));
    char32_t cp = 0;
    // Undecodable bytes are told apart from a well-formed character that is not allowed: EF BF BE
    // decodes, and is reported as U+fffe.
    if (XmlText::utf8Sequence(p + at, text.size() - at, &cp) == 0)
        return QStringLiteral("invalid UTF-8");
    return QStringLiteral("character U+%1 that XML does not allow").arg(uint(cp), 4, 16, QLatin1Char('0'));
}

// What a reference yields goes straight to out and is not looked at again: &#10; stays a line feed
// where a literal one becomes a blank, and &amp;lt; gives the text &lt;. raw must not point into
// out, which is cleared first.
void normaliseAttribute(std::string_view raw, std::string& out)
{
    out.clear();
    for (size_t i = 0; i < raw.size(); ++i) {
        const char c = raw[i];
        if (c == '\r') {
            out += ' ';
            if (i + 1 < raw.size() && raw[i + 1] == '\n')
                ++i;
        } else if (c == '\t' || c == '\n') {
            out += ' ';
        } else if (c == '&') {
            const size_t semicolon = raw.find(';', i);
            const std::string_view ref = raw.substr(i + 1, semicolon - i - 1);
            if (ref == "lt")
                out += '<';
            else if (ref == "gt")
                out += '>';
            else if (ref == "amp")
                out += '&';
            else if (ref == "quot")
                out += '"';
            else if (ref == "apos")
                out += '\'';
            else {
                char32_t cp = 0;
                referencedCharacter(ref, &cp);
                appendUtf8(out, cp);
            }
            // The loop's own ++i then steps past the semicolon.
            i = semicolon;
        } else {
            out += c;
        }
    }
}

} // namespace XmlCharacters
