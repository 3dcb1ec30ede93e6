#pragma once

// A CSV file as the import reads it (RFC 4180), streamed into a SheetSink:
// UTF-8 or UTF-16 (either byte order) after a byte-order mark; without one
// UTF-8, else code page 936 (GBK), as spreadsheet programs here save it. A
// file that is neither is refused, naming the line where each fails. Only
// the fields the sink keeps are collected; errors are QlError in Chinese.

#include "framework/io/SheetSink.h"

#include <QStringView>

class CsvReader
{
public:
    explicit CsvReader(SheetSink& sink, QString source = QString());

    void Read(const QString& path);
    // Text already decoded, in as many pieces as it comes; Finish ends it.
    void Feed(QStringView text);
    void Finish();

private:
    [[noreturn]] void Refuse(const QString& reason) const;
    void EndField();
    void EndRow();

    SheetSink& m_sink;
    QString m_source;
    int m_row = 0;
    int m_column = 0;
    bool m_kept = false; // the field's text is collected
    QString m_field;
    bool m_inField = false; // something of the field (a quote, a character) was read
    bool m_quoted = false; // inside quotes
    bool m_quoteClosed = false; // right after the closing quote, where "" is a quote of the text
    bool m_afterCr = false; // a CR ended the last row: a LF right after it belongs to it
};
