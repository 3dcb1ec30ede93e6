#include "platform/core/data/RowScanner.h"

#include "platform/core/data/ByteScan.h"
#include "platform/core/data/XmlCharacters.h"

#include <algorithm>
#include <array>
#include <bit>

using namespace ByteScan;
using XmlCharacters::normaliseAttribute;

namespace {

// What a byte means inside an attribute value: 1 ends it or may (a quote,
// '<'), 2 makes it need normalising ('&', tab, line feed, carriage return).
constexpr std::array<quint8, 256> valueBytes = [] {
    std::array<quint8, 256> table {};
    table['\''] = table['"'] = table['<'] = 1;
    table['&'] = table['\t'] = table['\n'] = table['\r'] = 2;
    return table;
}();

} // namespace

RowScanner::RowScanner(std::string_view text, RowBuilder& rows, RowBuilder::FailAt failAt,
    std::function<bool(std::string_view name)> isRowName)
    : m_text(text), m_rows(rows), m_failAt(std::move(failAt)), m_isRowName(std::move(isRowName))
{
    for (int f = 0; f < rows.fieldCount(); ++f)
        m_leads.push_back(' ' + rows.attributeName(f).toStdString() + "='");
    m_leads.emplace_back(); // past the last field
}

void RowScanner::checkCharacters(size_t from, size_t to) const
{
    const size_t fault = XmlCharacters::firstFault(m_text, from, to);
    if (fault != XmlCharacters::none)
        m_failAt(fault, XmlCharacters::faultAt(m_text, fault));
}

bool RowScanner::scan(size_t begin, size_t end)
{
    // t[end] is the '<' of the data element's end tag: scans that stop at
    // '<' need no bound.
    const char* t = m_text.data();
    const int count = m_rows.fieldCount();
    std::string_view rowName;
    size_t i = begin;
    for (;;) {
        while (i < end && isBlank(t[i]))
            ++i;
        if (i >= end)
            return true;
        if (t[i] != '<')
            return false;
        const size_t nameStart = ++i;
        // The name of the rows before, compared in place; else read in full
        // and checked.
        if (!rowName.empty() && nameAt(t + i, end - i, rowName)) {
            i += rowName.size();
        } else {
            while (i < end && isNameByte(t[i]))
                ++i;
            const std::string_view name(t + nameStart, i - nameStart);
            if (!rowName.empty())
                return false;
            if (name.empty() || !isNameStart(name[0]) || !m_isRowName(name))
                return false;
            rowName = name;
        }
        m_rows.beginRow();
        int next = 0;
        for (;;) {
            // The next field in the form the writer gives it, " name='", in
            // one compare; else the attribute read in full.
            const std::string& lead = next < count ? m_leads[size_t(next)] : m_leads.back();
            size_t attributeStart = i + 1;
            int field = -1;
            std::string_view attribute;
            char quote = '\'';
            if (next < count && end - i > lead.size() && sameBytes(t + i, lead.data(), lead.size())) {
                field = next;
                attribute = std::string_view(lead).substr(1, lead.size() - 3);
                i += lead.size();
            } else {
                const size_t blankStart = i;
                while (i < end && isBlank(t[i]))
                    ++i;
                if (i + 1 < end && t[i] == '/' && t[i + 1] == '>') {
                    i += 2;
                    break;
                }
                if (i >= end || i == blankStart || !isNameStart(t[i]))
                    return false; // content, a missing blank or anything unusual
                attributeStart = i;
                while (i < end && isNameByte(t[i]))
                    ++i;
                attribute = std::string_view(t + attributeStart, i - attributeStart);
                while (i < end && isBlank(t[i]))
                    ++i;
                if (i >= end || t[i] != '=')
                    return false;
                ++i;
                while (i < end && isBlank(t[i]))
                    ++i;
                if (i >= end || (t[i] != '\'' && t[i] != '"'))
                    return false;
                quote = t[i++];
            }
            if (attribute[0] == 'x' && sameBytes(attribute.substr(0, 5), "xmlns")
                && (attribute.size() == 5 || attribute[5] == ':'))
                return false; // a row with namespace declarations of its own
            const auto take = [&](int f) {
                m_rows.take(f, attributeStart);
                next = f + 1;
            };
            const size_t valueStart = i;
            if (field >= 0 && m_rows.kind(field) == Column::Kind::Text) {
                // The plain value of the row before again (names come in
                // runs): no scan and no lookup.
                if (const size_t length = m_rows.addRepeatedText(field, t + i, end - i, quote)) {
                    take(field);
                    i += length + 1;
                    continue;
                }
            }
            if (field >= 0 && m_rows.kind(field) == Column::Kind::Int) {
                // Plain digits read as they are passed: no second scan.
                qint64 v = 0;
                const size_t digits = plainDigits(t + i, end - i, &v);
                if (digits > 0 && t[i + digits] == quote && m_rows.addPlainInt(field, v)) {
                    take(field);
                    i += digits + 1;
                    continue;
                }
            }
            bool plain = true;
            // Eight bytes at a time while none of them may end the value or
            // need normalising; then straight to the first that may (the
            // lowest byte flagged is always one).
            for (; i + 8 <= end; i += 8) {
                const quint64 w = load64(t + i);
                const quint64 flagged
                    = bytesBelow(w, 0x20) | bytesEqual(w, quote) | bytesEqual(w, '<') | bytesEqual(w, '&');
                if (flagged != 0) {
                    i += size_t(std::countr_zero(flagged) / 8);
                    break;
                }
            }
            for (;; ++i) {
                const quint8 meaning = valueBytes[static_cast<unsigned char>(t[i])];
                if (meaning == 0)
                    continue;
                if (meaning == 2) {
                    plain = false;
                    continue;
                }
                if (t[i] == quote)
                    break;
                if (t[i] == '<')
                    return false;
            }
            const size_t valueEnd = i++;
            checkCharacters(valueStart, valueEnd);
            if (field < 0)
                field = m_rows.fieldNamed(attribute, attributeStart);
            take(field);
            std::string_view value(t + valueStart, valueEnd - valueStart);
            if (!plain) {
                normaliseAttribute(value, m_decoded);
                value = m_decoded;
            }
            m_rows.addValue(field, value, plain, valueStart);
        }
        if (m_rows.endRow() >= 0)
            return false; // a required field left out: the tree reader tells where
        if (m_rows.rows() == 1) {
            // As many rows as the rest holds rows as long as the first.
            const size_t estimate = (end - i) / std::max<size_t>(i - nameStart, 1) * 11 / 10 + 1;
            m_rows.reserve(qsizetype(estimate));
        }
    }
}
