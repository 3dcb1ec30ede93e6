#pragma once

// What a user arranged in a list, kept between runs in the user's ini file
// (IniFilename): the columns' order, widths and visibility and the sort; and
// the entry a list's window keeps its own choices in (category, geometry).

#include <QMap>
#include <QString>

#include <optional>
#include <vector>

class TBaseListFrame;

// One section of the user's ini file, read when made and written back only
// when a value differs from what the file held. Nothing is read or written
// while IniFilename is empty.
class TLayoutEntry
{
public:
    explicit TLayoutEntry(QString section);

    const QString& Section() const { return m_section; }
    // The value as the file held it, or as set since; empty when none.
    QString Value(const QString& key) const;
    // An empty value removes the key.
    void SetValue(const QString& key, const QString& value);
    // Writes the values that changed; raises QlError or EOSError when the
    // file cannot be written (it is then as it was).
    void Save();

private:
    QString m_section;
    QMap<QString, QString> m_saved; // key -> value in the file
    QMap<QString, QString> m_values; // key -> value now
};

// The layout of one list frame: entry "ListLayout:<form>.<frame>" (the names
// of the nearest form above the frame and of the frame). The frame restores
// it at its first load, once its columns are defined, and saves it when it
// goes; what the frame had before the restore is the default that Reset
// brings back.
//
// The entry's columns are "field,width,visible" in their order, separated by
// ";" ("vc_mc,200,1;vc_km,120,0"); the sort is a field and ASC or DESC.
// Columns the list no longer has are skipped one by one; an entry that does
// not parse, or that would hide every column, is ignored as a whole. The
// frame's own columns (selection, serial number, whose fields begin with "_")
// are placed by their properties and are not kept.
class TListLayout
{
public:
    struct Column
    {
        QString field;
        int width = 0;
        bool visible = true;
    };
    // The columns of an entry; none when it is damaged.
    static std::optional<std::vector<Column>> ParseColumns(const QString& text);
    static QString FormatColumns(const std::vector<Column>& columns);

    explicit TListLayout(TBaseListFrame* frame);

    // Takes the frame's state as the default, then applies the entry; only the
    // first call does anything.
    void Restore();
    // Writes the entry when the layout changed; a failure is only reported
    // as a warning, since the list is closing.
    void Save();
    // Back to the default, and the entry leaves the file.
    void Reset();

private:
    std::vector<Column> CurrentColumns() const;
    QString CurrentSort() const;
    void ApplyColumns(const std::vector<Column>& columns);
    void ApplySort(const QString& sort);

    TBaseListFrame* m_frame;
    std::optional<TLayoutEntry> m_entry;
    std::vector<Column> m_defaultColumns;
    QString m_defaultSort;
};
