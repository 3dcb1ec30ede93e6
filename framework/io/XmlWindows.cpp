#include "framework/io/XmlWindows.h"

#include "platform/core/Errors.h"

#include <pugixml.hpp>
#include <zip.h>

#include <algorithm>
#include <cstring>

namespace {

// Whitespace-only text is kept where it is a cell's whole text ("<t> </t>").
constexpr unsigned ParseOptions = pugi::parse_default | pugi::parse_ws_pcdata_single;

bool IsNameChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == ':'
        || c == '-' || c == '.' || (unsigned char)c >= 0x80;
}

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

const char* LocalName(const char* name)
{
    const char* colon = std::strrchr(name, ':');
    return colon ? colon + 1 : name;
}

// Where a construct that may hold markup starts and ends, in a window.
struct Skipped
{
    size_t from, to;
};

void AppendEscaped(std::string& out, const char* text)
{
    for (; *text; ++text) {
        switch (*text) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += *text;
        }
    }
}

} // namespace

XmlWindows::XmlWindows(std::vector<std::string> cuts, QString unit, QString errorPrefix, size_t windowBytes)
    : m_cuts(std::move(cuts))
    , m_unit(std::move(unit))
    , m_errorPrefix(std::move(errorPrefix))
    , m_windowBytes(windowBytes)
    , m_document(std::make_unique<pugi::xml_document>())
{
}

XmlWindows::~XmlWindows() = default;

void XmlWindows::Fail(const QString& reason) const
{
    throw QlError(m_errorPrefix + reason);
}

void XmlWindows::CheckDeclaration(const char* data, size_t size) const
{
    if (size >= 2 && ((data[0] == '\xFF' && data[1] == '\xFE') || (data[0] == '\xFE' && data[1] == '\xFF')))
        Fail(QStringLiteral("编码是 UTF-16，只能读取 UTF-8 编码的工作簿"));
    const std::string_view head(data, std::min<size_t>(size, 256));
    if (head.substr(head.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0).rfind("<?xml", 0) != 0)
        return;
    const size_t end = head.find("?>");
    const size_t at = head.substr(0, end).find("encoding");
    if (at == std::string_view::npos)
        return;
    const size_t quote = head.find_first_of("\"'", at);
    const size_t close = quote == std::string_view::npos ? quote : head.find(head[quote], quote + 1);
    if (close == std::string_view::npos)
        return;
    const QString encoding = QString::fromLatin1(head.substr(quote + 1, close - quote - 1));
    if (encoding.compare(QLatin1String("UTF-8"), Qt::CaseInsensitive) != 0
        && encoding.compare(QLatin1String("US-ASCII"), Qt::CaseInsensitive) != 0)
        Fail(QStringLiteral("编码是 %1，只能读取 UTF-8 编码的工作簿").arg(encoding));
}

XmlWindows::Cut XmlWindows::LastCut(const char* data, size_t from, size_t to) const
{
    // Markup in a comment, a CDATA section or a processing instruction is
    // text: such a construct starts with "<!" or "<?", and a '<' stands
    // nowhere else in well-formed XML but at a tag.
    std::vector<Skipped> skipped;
    const std::string_view text(data, to);
    for (size_t at = from; at < to;) {
        const size_t bang = text.find('!', at);
        const size_t question = text.find('?', at);
        const size_t mark = std::min(bang, question);
        if (mark == std::string_view::npos)
            break;
        if (mark == 0 || data[mark - 1] != '<') {
            at = mark + 1;
            continue;
        }
        const size_t start = mark - 1;
        const std::string_view rest = text.substr(start);
        const char* close = nullptr;
        if (rest.rfind("<!--", 0) == 0)
            close = "-->";
        else if (rest.rfind("<![CDATA[", 0) == 0)
            close = "]]>";
        else if (rest.rfind("<?", 0) == 0)
            close = "?>";
        else if (rest.rfind("<!DOCTYPE", 0) == 0)
            Fail(QStringLiteral("含有文档类型声明"));
        else if (rest.size() < 9)
            close = ">"; // a construct cut by the window: nothing after it is cut
        else
            Fail(QStringLiteral("不是有效的 XML（含有无法识别的 <! 标记）"));
        const size_t end = text.find(close, start + 2);
        skipped.push_back({ start, end == std::string_view::npos ? to : end + std::strlen(close) });
        at = skipped.back().to;
    }
    // The last end of a cut element, from the window's end back.
    for (size_t end = to; end > from;) {
        const char* gt = static_cast<const char*>(memrchr(data + from, '>', end - from));
        if (!gt)
            break;
        const size_t close = size_t(gt - data);
        end = close;
        const auto inside = std::find_if(skipped.rbegin(), skipped.rend(),
            [&](const Skipped& s) { return s.from <= close && close < s.to; });
        if (inside != skipped.rend()) {
            end = inside->from;
            continue;
        }
        // An end tag "</name >", or an empty element "<name .../>".
        size_t nameStart = 0;
        size_t nameEnd = 0;
        if (close > from && data[close - 1] == '/') {
            const char* lt = static_cast<const char*>(memrchr(data + from, '<', close - from));
            if (!lt)
                continue;
            nameStart = size_t(lt - data) + 1;
            nameEnd = nameStart;
            while (nameEnd < close && IsNameChar(data[nameEnd]))
                ++nameEnd;
        } else {
            nameEnd = close;
            while (nameEnd > from && IsSpace(data[nameEnd - 1]))
                --nameEnd;
            nameStart = nameEnd;
            while (nameStart > from && IsNameChar(data[nameStart - 1]))
                --nameStart;
            if (nameStart < from + 2 || data[nameStart - 1] != '/' || data[nameStart - 2] != '<')
                continue;
        }
        if (nameStart == nameEnd)
            continue;
        std::string name(data + nameStart, nameEnd - nameStart);
        if (std::find(m_cuts.begin(), m_cuts.end(), LocalName(name.c_str())) != m_cuts.end())
            return { close + 1, std::move(name) };
    }
    return {};
}

std::string XmlWindows::OpenTags(const pugi::xml_document& window, const std::string& cut) const
{
    // The element that ends the window is the last child of the
    // innermost open element: on the path of last children from the root,
    // the elements above it are the open ones, those below it closed before.
    // Elements of its name nested in each other would leave which one it is
    // unknown.
    std::vector<pugi::xml_node> path;
    for (pugi::xml_node node = window.last_child(); node.type() == pugi::node_element;
         node = node.last_child())
        path.push_back(node);
    const auto named = [&](const pugi::xml_node& n) { return cut == n.name(); };
    const auto closed = std::find_if(path.begin(), path.end(), named);
    if (closed == path.end() || std::count_if(closed, path.end(), named) != 1)
        Fail(QStringLiteral("不是有效的 XML（<%1> 元素的嵌套无法读取）").arg(QString::fromStdString(cut)));
    std::string tags;
    for (auto node = path.begin(); node != closed; ++node) {
        tags += '<';
        tags += node->name();
        for (const pugi::xml_attribute& a : node->attributes()) {
            tags += ' ';
            tags += a.name();
            tags += "=\"";
            AppendEscaped(tags, a.value());
            tags += '"';
        }
        tags += '>';
    }
    return tags;
}

void XmlWindows::Read(zip_file* file, qint64 cap, const std::function<void(const pugi::xml_document&)>& visit)
{
    // The window: the open tags carried from the cut before it, then the
    // part's bytes from that cut on.
    std::string window;
    std::string next;
    size_t carried = 0; // the open tags' length at the window's start
    qint64 total = 0; // bytes of the part read
    qint64 parsed = 0; // of them, those of windows already parsed
    bool atEnd = false;
    bool first = true;
    size_t target = m_windowBytes;
    for (;;) {
        while (!atEnd && window.size() - carried < target) {
            const size_t at = window.size();
            window.resize(at + m_windowBytes);
            const zip_int64_t read = zip_fread(file, window.data() + at, m_windowBytes);
            if (read < 0)
                Fail(QStringLiteral("已损坏"));
            window.resize(at + size_t(read));
            total += read;
            if (total > cap)
                Fail(QStringLiteral("解压后超过 %1 MB").arg(cap >> 20));
            atEnd = read == 0;
        }
        // The declaration is looked at whole.
        if (first && window.size() < 256 && !atEnd) {
            target += m_windowBytes;
            continue;
        }
        if (first) {
            CheckDeclaration(window.data(), window.size());
            first = false;
        }
        // The last window is looked at too, for a document type.
        Cut cut = LastCut(window.data(), carried, window.size());
        if (atEnd) {
            cut.end = window.size();
        } else {
            if (cut.end == 0) {
                if (window.size() - carried >= MaxWindowBytes)
                    Fail(QStringLiteral("有%1超过 %2 MB，不是可以导入的列表")
                             .arg(m_unit)
                             .arg(MaxWindowBytes >> 20));
                target += m_windowBytes;
                continue;
            }
        }
        next.assign(window, cut.end);
        const pugi::xml_parse_result result
            = m_document->load_buffer_inplace(window.data(), cut.end, ParseOptions, pugi::encoding_utf8);
        // pugixml answers elements left open at the end of its buffer as a
        // mismatch at the last byte: what every window but the last has.
        const bool whole = atEnd
            ? bool(result)
            : result.status == pugi::status_end_element_mismatch && size_t(result.offset) + 1 == cut.end;
        if (!whole) {
            const qint64 at = parsed + std::max<qint64>(0, qint64(result.offset) - qint64(carried));
            Fail(QStringLiteral("不是有效的 XML（第 %1 个字节处：%2）")
                     .arg(at + 1)
                     .arg(QString::fromUtf8(result.description())));
        }
        visit(*m_document);
        if (atEnd)
            return;
        parsed += qint64(cut.end - carried);
        // The tags are made from the document before its buffer is reused.
        std::string open = OpenTags(*m_document, cut.name);
        carried = open.size();
        window.assign(open); // the buffer is kept: a window is a MB or more
        window += next;
        target = m_windowBytes;
    }
}
