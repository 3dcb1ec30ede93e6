/*
 * Reads and changes ini files while keeping the lines it does not touch. Loading splits a file
 * into a list of lines, each with its raw bytes, its line end and what was parsed from it; reads
 * search that list, and writes change it and mark it dirty. The file itself is written by
 * UpdateFile, which the destructor also calls, so until then a change is in memory only. Section
 * and key names are compared without regard to case, and the first match counts.
 */
#include "module/host/Qliniutils.h"

#include "platform/core/Errors.h"
#include "platform/core/Gbk.h"
#include "platform/core/SafeFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QtDebug>

#include <optional>

// The default constructor loads the file named here, so set it before making such an object; while
// it is empty, nothing is loaded.
QString IniFilename;

namespace {

const QByteArray Utf8Bom("\xEF\xBB\xBF");
// Far above what any ini file of the host holds.
constexpr qint64 kMaxIniBytes = 4 * 1024 * 1024;

bool sameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

bool isQuote(QChar c)
{
    return c == u'"' || c == u'\'';
}

bool enclosedInQuotes(const QString& value)
{
    return value.size() >= 2 && isQuote(value.front()) && value.back() == value.front();
}

bool hasLineBreak(const QString& text)
{
    return text.contains(u'\n') || text.contains(u'\r');
}

// Takes decimal, or hexadecimal after "$" or "0x", with blanks around it. Text that is no number
// or does not fit 32 bits gives nothing, which callers can tell from 0: "$1F" is 31, "$100000000"
// is refused.
std::optional<int> readInteger(const QString& text)
{
    const QString t = text.trimmed();
    bool ok = false;
    qint64 value = 0;
    if (t.startsWith(u'$'))
        value = t.mid(1).toUInt(&ok, 16);
    else if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        value = t.mid(2).toUInt(&ok, 16);
    else
        value = t.toInt(&ok, 10);
    if (!ok)
        return std::nullopt;
    // Hexadecimal is read as the 32 bits it spells: "$FFFFFFFF" is -1.
    return static_cast<int>(static_cast<quint32>(value));
}

} // namespace

// The order matters to a caller that reads one value from each file in turn, since the last file
// that has it wins: system-wide, then the user's, then the one beside the executable.
QStringList HostIniFileNames()
{
    const QFileInfo exe(QCoreApplication::applicationFilePath());
    return {
        QStringLiteral(QL_SYSTEM_SETTINGS_DIR "/qlhost.ini"),
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
            + QStringLiteral("/qlhost/qlhost.ini"),
        exe.absolutePath() + u'/' + exe.completeBaseName() + QStringLiteral(".ini"),
    };
}

// Value changes only on success, so the caller's default, or a value from an earlier file,
// survives a missing file, a missing key and text that is no integer. A file that exists but
// cannot be read raises a QlError from the constructor.
bool ReadIniValue(const QString& FileName, const QString& Section, const QString& Key, int& Value)
{
    if (!QFile::exists(FileName))
        return false;
    const TqlIniFile ini(FileName);
    if (!ini.ValueExists(Section, Key))
        return false;
    const std::optional<int> value = readInteger(ini.ReadString(Section, Key, QString()));
    if (!value)
        return false;
    Value = *value;
    return true;
}

TqlIniFile::TqlIniFile() : TqlIniFile(IniFilename)
{
}

TqlIniFile::TqlIniFile(const QString& FileName) : m_fileName(FileName)
{
    load();
}

TqlIniFile::~TqlIniFile()
{
    // An exception must not leave a destructor, so a failed write is only logged here. Call
    // UpdateFile beforehand to learn of the failure.
    try {
        UpdateFile();
    } catch (const QlError& e) {
        qWarning().noquote() << "ini file" << m_fileName << "not written:" << e.message();
    }
}

void TqlIniFile::load()
{
    if (m_fileName.isEmpty() || !QFile::exists(m_fileName))
        return;
    // Only a regular file of a size an ini file has: a FIFO would block the
    // reader and /dev/zero would never end.
    QByteArray content;
    try {
        content = readRegularFile(m_fileName, kMaxIniBytes);
    } catch (const QlError& error) {
        throw QlError(QStringLiteral("无法读取 ini 文件 %1：%2").arg(m_fileName, error.message()));
    }
    // An editor that saves as UTF-8 may put a byte-order mark in front; it
    // says how the file is encoded, and saving keeps that.
    m_utf8 = content.startsWith(Utf8Bom);
    // The mark is kept out of the first line's bytes because UpdateFile puts it in front again.
    // m_utf8 has to be set before the first line is parsed, as decode goes by it.
    if (m_utf8)
        content.remove(0, Utf8Bom.size());

    const qsizetype firstBreak = content.indexOf('\n');
    if (firstBreak >= 0)
        m_lineEnd = firstBreak > 0 && content[firstBreak - 1] == '\r' ? QByteArray("\r\n") : QByteArray("\n");
    // A line ends at CR LF, LF or a CR alone, as Windows reads it: a value
    // never holds a line break, which writing one refuses. Each line keeps
    // its own end, so that the lines the program does not change are written
    // back byte for byte.
    const qsizetype n = content.size();
    for (qsizetype start = 0; start < n;) {
        qsizetype end = start;
        while (end < n && content[end] != '\n' && content[end] != '\r')
            ++end;
        // For the bytes a=1, CR, LF, b=2 the first line has end 3 and next 5. The second has end 8
        // and next 8, so its own line end is empty and the loop stops.
        const qsizetype next = end < n && content[end] == '\r' && end + 1 < n && content[end + 1] == '\n'
            ? end + 2
            : std::min(end + 1, n);
        Line line = parse(content.mid(start, end - start));
        line.end = content.mid(end, next - end);
        m_lines.append(std::move(line));
        start = next;
    }
}

QString TqlIniFile::decode(const QByteArray& raw) const
{
    return m_utf8 ? QString::fromUtf8(raw) : Gbk::toUnicode(raw);
}

QByteArray TqlIniFile::encode(const QString& text) const
{
    return m_utf8 ? text.toUtf8() : Gbk::fromUnicode(text);
}

TqlIniFile::Line TqlIniFile::parse(const QByteArray& raw) const
{
    Line line;
    line.raw = raw;
    const QString text = decode(raw).trimmed();
    if (text.startsWith(u'[')) {
        const qsizetype close = text.indexOf(u']');
        line.kind = Line::IsSection;
        line.section = text.mid(1, close < 0 ? -1 : close - 1).trimmed();
    } else if (!text.startsWith(u';')) {
        const qsizetype eq = text.indexOf(u'=');
        if (eq >= 0) {
            line.kind = Line::IsKey;
            line.key = text.left(eq).trimmed();
            line.value = text.mid(eq + 1).trimmed();
            if (enclosedInQuotes(line.value))
                line.value = line.value.mid(1, line.value.size() - 2);
        }
    }
    return line;
}

qsizetype TqlIniFile::findSection(const QString& section) const
{
    const QString name = section.trimmed();
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        if (m_lines[i].kind == Line::IsSection && sameName(m_lines[i].section, name))
            return i;
    }
    return -1;
}

// Looks only between the first header of that name and the next header of any name. An empty key
// is never found, although a line that starts with "=" parses to one.
qsizetype TqlIniFile::findKey(const QString& section, const QString& key) const
{
    const QString name = key.trimmed();
    if (name.isEmpty())
        return -1;
    const qsizetype start = findSection(section);
    if (start < 0)
        return -1;
    for (qsizetype i = start + 1; i < m_lines.size() && m_lines[i].kind != Line::IsSection; ++i) {
        if (m_lines[i].kind == Line::IsKey && sameName(m_lines[i].key, name))
            return i;
    }
    return -1;
}

QString TqlIniFile::ReadString(const QString& Section, const QString& Key, const QString& Default) const
{
    const qsizetype i = findKey(Section, Key);
    return i < 0 ? Default : m_lines[i].value;
}

int TqlIniFile::ReadInteger(const QString& Section, const QString& Key, int Default) const
{
    const qsizetype i = findKey(Section, Key);
    return i < 0 ? Default : readInteger(m_lines[i].value).value_or(Default);
}

bool TqlIniFile::SectionExists(const QString& Section) const
{
    return findSection(Section) >= 0;
}

QStringList TqlIniFile::ReadSection(const QString& Section) const
{
    QStringList keys;
    const qsizetype start = findSection(Section);
    if (start < 0)
        return keys;
    for (qsizetype i = start + 1; i < m_lines.size() && m_lines[i].kind != Line::IsSection; ++i) {
        if (m_lines[i].kind == Line::IsKey && !keys.contains(m_lines[i].key, Qt::CaseInsensitive))
            keys << m_lines[i].key; // the first key of a name is the one read
    }
    return keys;
}

bool TqlIniFile::ValueExists(const QString& Section, const QString& Key) const
{
    return findKey(Section, Key) >= 0;
}

// The refusals come before the first change to m_lines, so a refused call leaves the list as it
// was. The refused characters would make the line read back as something else: a key "a=b" would
// come back as key "a".
void TqlIniFile::WriteString(const QString& Section, const QString& Key, const QString& Value)
{
    const QString section = Section.trimmed();
    const QString key = Key.trimmed();
    if (section.isEmpty() || section.contains(u']') || hasLineBreak(section))
        throw QlError(QStringLiteral("ini 文件中不能使用节名“%1”").arg(Section));
    if (key.isEmpty() || key.contains(u'=') || key.startsWith(u'[') || key.startsWith(u';')
        || hasLineBreak(key))
        throw QlError(QStringLiteral("ini 文件中不能使用键名“%1”").arg(Key));
    if (hasLineBreak(Value))
        throw QlError(QStringLiteral("ini 文件中键“%1”的值不能含有换行").arg(key));

    // Reading trims blanks and drops enclosing quotes; quoting such a value
    // brings it back as written.
    const bool quote = Value != Value.trimmed() || enclosedInQuotes(Value);
    // A value that already stands in quotes gets a second pair, of which parse drops only the
    // outer one.
    const QString written = quote ? u'"' + Value + u'"' : Value;

    qsizetype at = findKey(section, key);
    if (at >= 0) {
        // The key keeps the spelling it has in the file, whatever case the caller used. The line
        // end is saved as well, because parse gives a line without one.
        const QString name = m_lines[at].key;
        const QByteArray end = m_lines[at].end;
        m_lines[at] = parse(encode(name + u'=' + written));
        m_lines[at].end = end;
    } else {
        const Line line = parse(encode(key + u'=' + written));
        at = findSection(section);
        if (at >= 0) {
            // After the section's last key or comment, before the blank lines
            // that part it from the next section.
            qsizetype last = at;
            // With the header at 0, a key at 1, a blank line at 2 and the next header at 3, last
            // ends as 1 and the new line goes in at 2. A section without lines gets it right under
            // its header.
            for (qsizetype i = at + 1; i < m_lines.size() && m_lines[i].kind != Line::IsSection; ++i) {
                if (!m_lines[i].raw.trimmed().isEmpty())
                    last = i;
            }
            m_lines.insert(last + 1, line);
        } else {
            if (!m_lines.isEmpty() && !m_lines.back().raw.trimmed().isEmpty())
                m_lines.append(parse(QByteArray()));
            m_lines.append(parse(encode(u'[' + section + u']')));
            m_lines.append(line);
        }
    }
    m_dirty = true;
}

void TqlIniFile::WriteInteger(const QString& Section, const QString& Key, int Value)
{
    WriteString(Section, Key, QString::number(Value));
}

void TqlIniFile::DeleteKey(const QString& Section, const QString& Key)
{
    const qsizetype i = findKey(Section, Key);
    if (i >= 0) {
        m_lines.removeAt(i);
        m_dirty = true;
    }
}

void TqlIniFile::UpdateFile()
{
    if (!m_dirty)
        return;
    QByteArray content = m_utf8 ? Utf8Bom : QByteArray();
    for (const Line& line : std::as_const(m_lines)) {
        content += line.raw;
        // Lines added by WriteString, and a last line read without a break, have no end of their
        // own; without one here they would run together with the line that follows.
        content += line.end.isEmpty() ? m_lineEnd : line.end;
    }
    // m_dirty is cleared only once the write has returned, so after a failure a later call, or the
    // destructor, tries again.
    writeFileSafely(m_fileName, content);
    m_dirty = false;
}
