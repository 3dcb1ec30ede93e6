#pragma once

// An XLSX workbook as the import reads it: its zip package (libzip, from a
// file or from bytes), its visible sheets, its date system and date styles,
// and a sheet read in windows of whole rows (XmlWindows) into a SheetSink,
// so that a sheet of any length costs the memory of a window. The shared
// strings are read in windows the same way; they are
// held once as UTF-8 in one block, and turned into text only for the cells
// that are kept. Every part has a cap on what it may unpack to; errors are
// QlError in Chinese, naming the file by its source.

#include "framework/io/SheetSink.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

struct zip;
namespace pugi {
class xml_document;
}

class XlsxWorkbook
{
public:
    // A workbook file, or a workbook's bytes (which must outlive it).
    XlsxWorkbook(const QString& path, const QString& source);
    XlsxWorkbook(const QByteArray& bytes, const QString& source);

    const QStringList& VisibleSheets() const { return m_sheetNames; }
    // Streams the visible sheet at index into sink.
    void ReadSheet(int index, SheetSink& sink);

private:
    friend struct XlsxSheetWalk;

    [[noreturn]] void Refuse(const QString& reason) const;
    // A kept cell of a sheet, from its type, style and value as the sheet has them.
    // The type is the t attribute's first letter, 'i' for "inlineStr", 'f' for "str".
    SheetCell Cell(char type, int style, std::string_view value) const;
    QString SharedText(size_t index) const;
    // What errors found in a part start with: "无法读取文件 a.xlsx：xl/worksheets/sheet1.xml：".
    QString PartPrefix(const QString& name) const;
    // Reads a part in windows cut after the elements named in cuts, handing
    // each window's document to visit; false when the package has no such part.
    bool ReadPart(const QString& name, qint64 cap, std::vector<std::string> cuts, const QString& unit,
        const std::function<void(const pugi::xml_document&)>& visit) const;
    void ReadWorkbook();
    void ReadStyles();
    void ReadSharedStrings();
    // A small part's bytes; empty when the package has no such part.
    QByteArray Load(const QString& name) const;

    struct Discard
    {
        void operator()(struct zip* archive) const;
    };

    QString m_source;
    // Closed also when the constructor raises.
    std::unique_ptr<struct zip, Discard> m_zip;
    QStringList m_sheetNames;
    QStringList m_sheetParts; // of the visible sheets
    bool m_date1904 = false;
    std::set<int> m_dateStyles; // cellXfs positions whose number format is a date
    bool m_sharedRead = false;
    std::string m_shared; // every shared string, one after another
    std::vector<quint32> m_sharedEnds; // where each ends in m_shared
    mutable std::vector<QString> m_sharedTexts; // of those already read, by index
};
