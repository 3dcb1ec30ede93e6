#include "framework/io/CsvReader.h"

#include "framework/io/CsvFormula.h"
#include "platform/core/Errors.h"
#include "platform/core/Gbk.h"

#include <QFile>
#include <QStringDecoder>

#include <functional>

namespace {

enum class Encoding { Utf8, Utf16Le, Utf16Be, Gbk };

QString EncodingName(Encoding encoding)
{
    switch (encoding) {
    case Encoding::Utf8:
        return QStringLiteral("UTF-8");
    case Encoding::Utf16Le:
    case Encoding::Utf16Be:
        return QStringLiteral("UTF-16");
    case Encoding::Gbk:
        return QStringLiteral("GBK");
    }
    return {};
}

// Where a piece of the bytes may end without cutting a character: after a
// byte below 0x40, which is never part of a character of several bytes in
// UTF-8 or GBK; in UTF-16 on a code unit that is no high surrogate.
qsizetype SafeEnd(const QByteArray& bytes, Encoding encoding)
{
    if (encoding == Encoding::Utf16Le || encoding == Encoding::Utf16Be) {
        qsizetype end = bytes.size() & ~qsizetype(1);
        if (end >= 2) {
            const uchar high = uchar(bytes[end - (encoding == Encoding::Utf16Le ? 1 : 2)]);
            if (high >= 0xD8 && high <= 0xDB)
                end -= 2;
        }
        return end;
    }
    for (qsizetype i = bytes.size(); i > 0; --i) {
        if (uchar(bytes[i - 1]) < 0x40)
            return i;
    }
    // A megabyte without one such byte: in UTF-8 the last character's
    // first byte lies among the last four.
    if (encoding == Encoding::Utf8) {
        for (qsizetype i = bytes.size(); i > 0 && i > bytes.size() - 4; --i) {
            if ((uchar(bytes[i - 1]) & 0xC0) != 0x80)
                return i - 1;
        }
    }
    return bytes.size();
}

// Where the first character that the bytes do not hold lies in their text;
// -1 when there is none. Invalid bytes are read as U+FFFD (a real U+FFFD
// before the fault would move it up: no writer puts that character in a
// list); UTF-16 may also hold a surrogate without its pair.
qsizetype FirstFault(QStringView text, bool invalid, Encoding encoding)
{
    if (encoding == Encoding::Utf16Le || encoding == Encoding::Utf16Be) {
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
                ++i;
            else if (text[i].isSurrogate() || text[i] == QChar(0xFFFD))
                return i;
        }
        return invalid ? text.size() : -1;
    }
    return invalid ? qMax<qsizetype>(0, text.indexOf(QChar(0xFFFD))) : -1;
}

// The text of whole characters, and whether a byte was not valid.
QString DecodePiece(QByteArrayView bytes, Encoding encoding, bool& invalid)
{
    if (encoding == Encoding::Gbk) {
        qsizetype marks = 0;
        QString text = Gbk::toUnicode(bytes, &marks);
        invalid = marks > 0;
        return text;
    }
    QStringDecoder decoder(encoding == Encoding::Utf8 ? QStringDecoder::Utf8
            : encoding == Encoding::Utf16Le           ? QStringDecoder::Utf16LE
                                                      : QStringDecoder::Utf16BE,
        QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    invalid = decoder.hasError();
    return text;
}

// Streams the file's text, from offset on, into consume; answers the line of
// the first byte that is not valid in the encoding, 0 when all are.
int Decode(QFile& file, qint64 offset, Encoding encoding, const std::function<void(QStringView)>& consume)
{
    constexpr qint64 Chunk = 1 << 20;
    file.seek(offset);
    QByteArray pending;
    int line = 1;
    for (;;) {
        const QByteArray more = file.read(Chunk);
        const bool last = more.isEmpty();
        pending += more;
        const qsizetype end = last ? pending.size() : SafeEnd(pending, encoding);
        bool invalid = false;
        const QString text = DecodePiece(QByteArrayView(pending).first(end), encoding, invalid);
        const qsizetype fault = FirstFault(text, invalid, encoding);
        if (fault >= 0)
            return line + int(QStringView(text).first(fault).count(u'\n'));
        line += int(text.count(u'\n'));
        consume(text);
        pending.remove(0, end);
        if (last)
            return 0;
    }
}

} // namespace

CsvReader::CsvReader(SheetSink& sink, QString source) : m_sink(sink), m_source(std::move(source))
{
    m_kept = m_sink.Wants(0, 0);
}

void CsvReader::Refuse(const QString& reason) const
{
    throw QlError(QStringLiteral("无法读取%1：%2").arg(m_source, reason));
}

void CsvReader::Read(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        Refuse(file.errorString());
    const QByteArray mark = file.peek(3);
    const auto feed = [this](QStringView text) { Feed(text); };
    const auto check = [](QStringView) {};
    if (mark.startsWith("\xEF\xBB\xBF") || mark.startsWith("\xFF\xFE") || mark.startsWith("\xFE\xFF")) {
        const Encoding encoding = mark.startsWith("\xEF") ? Encoding::Utf8
            : mark.startsWith("\xFF")                     ? Encoding::Utf16Le
                                                          : Encoding::Utf16Be;
        if (const int line = Decode(file, encoding == Encoding::Utf8 ? 3 : 2, encoding, feed))
            Refuse(QStringLiteral("第 %1 行不是有效的 %2 编码文字").arg(line).arg(EncodingName(encoding)));
        Finish();
        return;
    }
    // Checked whole before the rows are read, so that a fault at the end
    // does not leave the rows of a wrong guess behind.
    const int utf8Line = Decode(file, 0, Encoding::Utf8, check);
    if (utf8Line == 0) {
        Decode(file, 0, Encoding::Utf8, feed);
    } else if (const int gbkLine = Decode(file, 0, Encoding::Gbk, check)) {
        Refuse(
            QStringLiteral("文件的编码无法识别：第 %1 行不是有效的 UTF-8 编码文字，第 %2 行也不是有效的 GBK "
                           "编码文字。请把文件另存为 UTF-8 编码的 CSV 文件后再导入。")
                .arg(utf8Line)
                .arg(gbkLine));
    } else {
        Decode(file, 0, Encoding::Gbk, feed);
    }
    Finish();
}

void CsvReader::Feed(QStringView text)
{
    for (const QChar c : text) {
        if (m_afterCr) {
            m_afterCr = false;
            if (c == u'\n')
                continue;
        }
        if (m_quoted) {
            if (c == u'"') {
                m_quoted = false;
                m_quoteClosed = true;
                continue;
            }
        } else if (m_quoteClosed && c == u'"') {
            // "" inside quotes: a quote of the text, and the quotes go on.
            m_quoteClosed = false;
            m_quoted = true;
        } else if (c == u'"' && !m_inField) {
            m_quoted = true;
            m_inField = true;
            continue;
        } else if (c == u',') {
            EndField();
            if (m_column >= SheetLimits::Columns)
                Refuse(QStringLiteral("第 %1 行超过 %2 列").arg(m_row + 1).arg(SheetLimits::Columns));
            continue;
        } else if (c == u'\r' || c == u'\n') {
            EndRow();
            m_afterCr = c == u'\r';
            continue;
        }
        m_quoteClosed = false;
        m_inField = true;
        if (m_kept) {
            if (m_field.size() >= SheetLimits::CellChars)
                Refuse(QStringLiteral("第 %1 行有超过 %2 个字符的单元格")
                           .arg(m_row + 1)
                           .arg(SheetLimits::CellChars));
            m_field += c;
        }
    }
}

void CsvReader::EndField()
{
    if (m_kept) {
        SheetCell cell;
        // The apostrophe our export puts before a text a spreadsheet would
        // run as a formula is not part of the text.
        if (!m_field.isEmpty())
            cell = { SheetCell::Kind::Text, CsvFormula::Unprotected(m_field) };
        m_sink.Take(m_row, m_column, std::move(cell));
        m_field.clear();
    }
    m_inField = false;
    m_quoted = false;
    m_quoteClosed = false;
    ++m_column;
    m_kept = m_sink.Wants(m_row, m_column);
}

void CsvReader::EndRow()
{
    if (m_row >= SheetLimits::Rows)
        Refuse(QStringLiteral("文件超过 %1 行，不是可以导入的列表").arg(SheetLimits::Rows));
    EndField();
    m_sink.EndRow(m_row);
    ++m_row;
    m_column = 0;
    m_kept = m_sink.Wants(m_row, m_column);
}

void CsvReader::Finish()
{
    if (m_inField || m_column > 0)
        EndRow();
}
