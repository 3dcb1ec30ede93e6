#pragma once

// Reads an XML part of a zip package in windows of whole elements, each
// window parsed in place by pugixml: about a MB of the part at a time, cut
// only after the end tag of an element named in the cuts (a sheet's rows,
// the shared strings' items), so that a part of any length costs the memory
// of one window. Each window's document starts with the start tags of the
// elements still open at the cut before it (the worksheet root with its
// namespace declarations, say), so that every window is the same document
// as the whole part would be, seen through a slice. What the windowed read
// cannot take as it is written (another encoding than UTF-8, a document
// type, an element longer than a window may grow) is refused, never guessed
// at; errors are QlError in Chinese, after the prefix given.

#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace pugi {
class xml_document;
}
struct zip_file;

class XmlWindows
{
public:
    // A window is read to this size, then cut after its last whole element;
    // it grows while none ends in it, up to MaxWindowBytes. pugixml's tree
    // takes up to sixteen times the bytes of a window of empty elements, so
    // the longest window bounds the memory of the read.
    static constexpr size_t WindowBytes = size_t(1) << 20;
    static constexpr size_t MaxWindowBytes = size_t(8) << 20;

    // The local names (without prefix) of the elements a window may end
    // after; unit names one of them in errors ("一行"). Tests read in
    // smaller windows, to see many cuts in a small part.
    XmlWindows(
        std::vector<std::string> cuts, QString unit, QString errorPrefix, size_t windowBytes = WindowBytes);
    ~XmlWindows();

    // Reads the part from file, up to cap bytes unpacked, handing each
    // window's document to visit.
    void Read(struct zip_file* file, qint64 cap, const std::function<void(const pugi::xml_document&)>& visit);

private:
    struct Cut
    {
        size_t end = 0; // just after the element's last '>'; 0 when there is none
        std::string name; // its name as written, prefix included
    };

    [[noreturn]] void Fail(const QString& reason) const;
    void CheckDeclaration(const char* data, size_t size) const;
    // The last end of a cut element in [from, to), outside comments,
    // CDATA sections and processing instructions.
    Cut LastCut(const char* data, size_t from, size_t to) const;
    // The start tags of the elements open at the window's cut, for the next.
    std::string OpenTags(const pugi::xml_document& window, const std::string& cut) const;

    std::vector<std::string> m_cuts;
    QString m_unit;
    QString m_errorPrefix;
    size_t m_windowBytes;
    std::unique_ptr<pugi::xml_document> m_document;
};
