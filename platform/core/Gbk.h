#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

// Code page 936 (GBK) at the boundaries where the system speaks bytes: the
// byte-string gateway, record-set text handed over as bytes, the host's ini
// files, and lengths and positions that count bytes. Inside, text is QString.
//
// A character is one byte (ASCII, 0x80 for the euro sign, 0xFF) or two bytes
// (lead 0x81 to 0xFE, trail 0x40 to 0xFE without 0x7F), as Windows' code
// page 936 has it, user-defined areas included (they map to private-use
// characters).
//
// What cannot be converted is never dropped without a mark:
// - a character GBK cannot hold (a character outside the code page, any
//   character beyond U+FFFF, a lone surrogate) is written as "?" (0x3F), one
//   byte, as Windows writes it;
// - bytes that are not valid GBK (a lead byte without a valid trail byte, a
//   lead byte cut off at the end) are read as U+FFFD, one per faulty byte; the
//   byte after a lead byte that is no trail byte is read on its own.
//
// Every function raises QlError when the converter is missing (a Qt built
// without ICU); checkAvailable() tells it at start with the same error.
namespace Gbk {

// Raises QlError with a clear message when code page 936 cannot be converted.
void checkAvailable();

// The GBK bytes of text. When replaced is given it receives the number of
// characters written as "?" because GBK cannot hold them.
QByteArray fromUnicode(QStringView text, qsizetype* replaced = nullptr);

// The text of GBK bytes. When invalid is given it receives the number of
// U+FFFD marks put in for bytes that are not valid GBK.
QString toUnicode(QByteArrayView bytes, qsizetype* invalid = nullptr);

// The UTF-8 form of GBK bytes, as toUnicode(bytes).toUtf8() but without the
// text in between: ASCII is copied as it is, only the other bytes go
// through the converter.
QByteArray toUtf8(QByteArrayView bytes, qsizetype* invalid = nullptr);

// Length of text in GBK bytes, as fromUnicode(text).size().
qsizetype byteLength(QStringView text);

// The longest start of text whose GBK form has at most maxBytes bytes; a
// character (a surrogate pair included) is never split.
QString truncated(QStringView text, qsizetype maxBytes);

// GBK bytes before position pos (a QString index, clamped to the text).
qsizetype byteOffset(QStringView text, qsizetype pos);

// The QString index of the character in which GBK byte offset lies; an offset
// inside a two-byte character gives that character's start, an offset past
// the end gives the end of the text.
qsizetype positionOfByte(QStringView text, qsizetype offset);

} // namespace Gbk

namespace Gbk::detail {
// checkAvailable() for a named converter: lets a test see the error that a
// missing converter gives.
void checkConverter(const char* name);
} // namespace Gbk::detail
