#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// Ini files as the host keeps them: code page 936 (GBK) text, Windows rules;
// a file that starts with a UTF-8 byte-order mark is UTF-8 and stays so.
// Section and key names are matched without regard to case; the first section
// of a name and its first key of a name count; names and values are trimmed;
// a value in double or single quotes is read without them; lines starting
// with ";" are comments. Lines the program does not change are written back
// byte for byte.

// The ini file of the current user, set by the host at start; TqlIniFile()
// opens it.
extern QString IniFilename;

// The host's own settings files in the order they are read, a value in a
// later file overriding the one before: the system's (/etc/qlhost/qlhost.ini),
// the user's (qlhost/qlhost.ini in the user's configuration folder), and the
// one beside the executable with its name and ".ini" (a build folder, a
// portable copy). Files that are not there count as empty.
QStringList HostIniFileNames();

// Stores the integer of Key in Section of FileName in Value when the key is
// there and holds an integer; Value is left as it was otherwise (the caller
// presets it). True when Value was stored.
bool ReadIniValue(const QString& FileName, const QString& Section, const QString& Key, int& Value);

// An ini file read once when opened, changed in memory, and written when the
// object is freed (or by UpdateFile). The write is safe: a crash or a full
// disk leaves the old file whole.
class TqlIniFile
{
public:
    // Opens the file named by IniFilename.
    TqlIniFile();
    // Opens FileName; a missing file reads as empty and is created by the
    // first write. Raises QlError when an existing file cannot be read.
    explicit TqlIniFile(const QString& FileName);
    // Writes pending changes; a failure here cannot be raised and is only
    // reported as a warning (call UpdateFile to learn of it).
    ~TqlIniFile();
    TqlIniFile(const TqlIniFile&) = delete;
    TqlIniFile& operator=(const TqlIniFile&) = delete;

    QString FileName() const { return m_fileName; }

    QString ReadString(const QString& Section, const QString& Key, const QString& Default) const;
    // Decimal, or hexadecimal as "$1F" or "0x1F"; Default for anything else.
    int ReadInteger(const QString& Section, const QString& Key, int Default) const;
    bool SectionExists(const QString& Section) const;
    // The keys of the section's lines, in their order.
    QStringList ReadSection(const QString& Section) const;
    bool ValueExists(const QString& Section, const QString& Key) const;

    // Replaces the key's value, or adds the key at the end of its section, or
    // the section at the end of the file. A value that reading would change
    // (blanks at its ends, enclosing quotes) is written in double quotes.
    // Raises QlError for a section or key name that the file form cannot hold
    // ("]", "=", a line break, an empty key) and for a value with a line break.
    void WriteString(const QString& Section, const QString& Key, const QString& Value);
    void WriteInteger(const QString& Section, const QString& Key, int Value);
    void DeleteKey(const QString& Section, const QString& Key);

    // Writes pending changes now; raises EOSError when the file cannot be
    // written (it is then as it was).
    void UpdateFile();

private:
    struct Line
    {
        QByteArray raw; // the line as it stands in the file, without line end
        QByteArray end; // its line end in the file; empty: the file's usual one
        QString section; // for a section line: its name
        QString key; // for a key line: its name
        QString value; // for a key line: its value as read
        enum Kind { IsOther, IsSection, IsKey } kind = IsOther;
    };

    void load();
    qsizetype findSection(const QString& section) const;
    qsizetype findKey(const QString& section, const QString& key) const;
    Line parse(const QByteArray& raw) const;
    QString decode(const QByteArray& raw) const;
    QByteArray encode(const QString& text) const;

    QString m_fileName;
    QList<Line> m_lines;
    QByteArray m_lineEnd = "\r\n";
    bool m_utf8 = false; // the file starts with a UTF-8 byte-order mark
    bool m_dirty = false;
};
