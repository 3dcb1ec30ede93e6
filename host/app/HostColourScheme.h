#pragma once

#include <QColor>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <optional>

// The colours the host publishes to its modules in the shared-memory block:
// the grid's row backgrounds and the font colour of marked records. Read from
// section "Colors" of the host's ini file; a key that is missing or cannot be
// read keeps its default.
struct HostColourScheme
{
    // Byte offsets in the block; each colour is a 32-bit Windows colour
    // reference (red in the low byte).
    static constexpr std::size_t kBlockSize = 352;
    static constexpr std::size_t kOddRowOffset = 256;
    static constexpr std::size_t kEvenRowOffset = 260;
    static constexpr std::size_t kSelectedRowOffset = 268;
    static constexpr std::size_t kMarkedFontOffset = 308;

    static const QString kSection; // "Colors"
    static const char* const kOddRowKey; // "OddRowColor"
    static const char* const kEvenRowKey; // "EvenRowColor"
    static const char* const kSelectedRowKey; // "SelectedRowColor"
    static const char* const kMarkedFontKey; // "MarkedFontColor"

    QColor oddRow { 0xFF, 0xFF, 0xFF };
    QColor evenRow { 0xF0, 0xF6, 0xFC };
    QColor selectedRow { 0xC6, 0xDD, 0xF7 };
    QColor markedFont { 0xC0, 0x00, 0x00 };

    // The scheme in the ini files `fileNames`, read in their order: each
    // colour a file gives overrides the one before, missing files and keys
    // keep what came before (at first the defaults). A file that cannot be
    // read, or a value that is not a colour, is reported as a warning and
    // changes nothing: the host starts with a wrong colour rather than not at
    // all.
    static HostColourScheme read(const QStringList& fileNames);

    // A colour as the ini file may hold it: "#RRGGBB" or a colour name, or a
    // Windows colour reference as a decimal number or "$BBGGRR" hex. Nothing
    // when the text is none of these.
    static std::optional<QColor> parseColour(const QString& text);

    // Writes the four colours into a block of kBlockSize bytes; the other
    // bytes are left as they are.
    void writeTo(unsigned char* block) const;

private:
    // The colours one file gives over those the scheme has.
    void readFile(const QString& fileName);
};
