// Reading a part in windows of whole rows: read in windows of a few bytes,
// a sheet with the constructs that may hide an end tag, prefixes and
// namespaces gives the same rows as pugixml's reading of the whole part;
// what the windows cannot take is refused in Chinese.

#include "framework/io/XmlWindows.h"
#include "platform/core/Errors.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>
#include <zip.h>

#include <sstream>
#include <string>

namespace {

// Every element of a cut name, written out with its prefix, in order.
void Rows(const pugi::xml_node& node, std::string& out)
{
    // Walks down until it meets a cut element and prints that one whole, without looking for
    // further ones inside it. The test for ":row" keeps the colon, so x:row matches but a name
    // such as arrow does not.
    for (const pugi::xml_node& child : node.children()) {
        const std::string name = child.name();
        if (name == "row" || name.ends_with(":row") || name == "mergeCell") {
            std::ostringstream text;
            // Raw format adds no indentation or line breaks, so the text of a row is the same
            // however deep it stands in its window or in the whole part.
            child.print(text, "", pugi::format_raw);
            out += text.str() + '\n';
        } else {
            Rows(child, out);
        }
    }
}

// The rows of the part read in windows of the given size, or the refusal.
std::string Windowed(const std::string& xml, size_t windowBytes)
{
    zip_error_t error;
    zip_error_init(&error);
    // The 0 leaves the bytes with the caller: libzip neither copies nor frees them here, so xml
    // must live until the archive is discarded.
    zip_source_t* source = zip_source_buffer_create(xml.data(), xml.size(), 0, &error);
    zip_t* archive = zip_open_from_source(source, ZIP_TRUNCATE, &error);
    // Closing the archive gives up one reference to the source. The extra one taken here keeps the
    // source alive, with the finished zip in it, so that it can be opened again to read.
    zip_source_keep(source);
    zip_file_add(archive, "part.xml", zip_source_buffer(archive, xml.data(), xml.size(), 0), 0);
    zip_close(archive);
    archive = zip_open_from_source(source, ZIP_RDONLY, &error);
    zip_file_t* file = zip_fopen(archive, "part.xml", 0);
    std::string rows;
    try {
        XmlWindows({ "row", "mergeCell" }, QStringLiteral("一行"), QStringLiteral("part.xml："), windowBytes)
            .Read(file, 1 << 20, [&](const pugi::xml_document& window) { Rows(window, rows); });
    } catch (const QlError& e) {
        // The refusal replaces whatever rows earlier windows had already delivered, so a caller
        // gets either all the rows or the message, never a mixture.
        rows = e.message().toStdString();
    }
    zip_fclose(file);
    zip_discard(archive);
    zip_error_fini(&error);
    return rows;
}

std::string Whole(const std::string& xml)
{
    pugi::xml_document doc;
    // By default pugixml drops text made of white space only. The added flag keeps it where it is
    // an element's only child, as in <v> </v>, which the windows must keep too.
    EXPECT_TRUE(doc.load_string(xml.c_str(), pugi::parse_default | pugi::parse_ws_pcdata_single));
    std::string rows;
    Rows(doc, rows);
    return rows;
}

// Empty rows, so that a part is longer than the least first window.
std::string EmptyRows(int count, const char* prefix = "")
{
    // Thirty rows without a prefix come to 9 * 12 + 21 * 13 = 381 bytes, the two-digit numbers
    // taking one byte more.
    std::string rows;
    for (int r = 1; r <= count; ++r)
        rows += "<" + std::string(prefix) + "row r=\"" + std::to_string(r) + "\"/>";
    return rows;
}

const std::string Root
    = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
      R"(<x:worksheet xmlns:x="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)";

} // namespace

TEST(XmlWindowsTest, WindowsOfAnySizeGiveTheRowsOfTheWholePart)
{
    struct Case
    {
        const char* name;
        std::string xml;
    };
    // An end tag counts only as markup: taking the </row> in a comment, in CDATA or in a
    // processing instruction for the real one would cut a row in two. The last case needs the
    // root's attribute values escaped again when the root is written out for a later window.
    const Case cases[] = {
        { "plain rows and merged ranges",
            "<worksheet xmlns=\"urn:a\"><sheetData>" + EmptyRows(30)
                + "<row r=\"1\"><c r=\"A1\" "
                  "t=\"inlineStr\"><is><t>a</t></is></c>"
                  "</row><row r=\"2\"><c r=\"A2\"><v>2</v></c></row></sheetData><mergeCells count=\"2\">"
                  "<mergeCell ref=\"A1:B1\"/><mergeCell ref=\"A2:B2\"/></mergeCells></worksheet>" },
        { "prefixed rows, end tags with spaces, a root with namespaces",
            Root
                + "<x:sheetData><x:row r=\"1\"><x:c r=\"A1\"><x:v>1</x:v></x:c></x:row  ><x:row r=\"2\">"
                  "<x:c r=\"A2\"><x:v>2</x:v></x:c></x:row></x:sheetData></x:worksheet>" },
        { "end tags inside a comment, CDATA and a processing instruction",
            "<worksheet><sheetData>" + EmptyRows(30)
                + "<!-- </row> --><row r=\"1\"><c><is><t><![CDATA[</row>&<]]></t></is></c>"
                  "</row><?pi </row> ?><row r=\"2\"><c><v>&lt;/row&gt;</v></c><!--</row>--></row></sheetData>"
                  "</worksheet>" },
        { "attributes that need escaping on the carried root",
            "<worksheet a=\"&amp;&lt;&quot;'\" b='\"'><sheetData>" + EmptyRows(30)
                + "<row r=\"1\"/><row r=\"2\"><c><v> </v></c>"
                  "</row><row r=\"3\"/></sheetData></worksheet>" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string whole = Whole(c.xml);
        // The small sizes ask for cuts in the middle of tags, names and entities, while 1 << 20
        // holds each of these parts in a single window. The result must not depend on the size.
        for (size_t size : { 1, 7, 16, 33, 1 << 20 }) {
            SCOPED_TRACE(size);
            EXPECT_EQ(Windowed(c.xml, size), whole);
        }
    }
}

TEST(XmlWindowsTest, WhatTheWindowsCannotTakeIsRefused)
{
    struct Case
    {
        const char* name;
        std::string xml;
        std::string refusal;
    };
    const std::string rows = EmptyRows(30) + "</sheetData></worksheet>";
    // Nested rows are refused because the first </row> would no longer end the outer row. In the
    // part cut short the byte is counted from the start of the part, not of the window: 22 bytes
    // of opening tags, 381 of empty rows and 15 of the unfinished row make 418.
    const Case cases[] = {
        { "a document type", "<!DOCTYPE w [<!ENTITY e \"</row>\">]><worksheet><sheetData>" + rows,
            "part.xml：含有文档类型声明" },
        { "another encoding", "<?xml version=\"1.0\" encoding=\"GB2312\"?><worksheet><sheetData>" + rows,
            "part.xml：编码是 GB2312，只能读取 UTF-8 编码的工作簿" },
        { "UTF-16", "\xFF\xFE<\0w\0", "part.xml：编码是 UTF-16，只能读取 UTF-8 编码的工作簿" },
        { "rows nested in rows",
            "<worksheet><sheetData>" + EmptyRows(30) + "<row><row r=\"1\"/></row><row/>" + rows,
            "part.xml：不是有效的 XML（<row> 元素的嵌套无法读取）" },
        { "a part cut short", "<worksheet><sheetData>" + EmptyRows(30) + "<row r=\"31\"><c>",
            "part.xml：不是有效的 XML（第 418 个字节处：Start-end tags mismatch）" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Windowed(c.xml, 8), c.refusal);
    }
}
