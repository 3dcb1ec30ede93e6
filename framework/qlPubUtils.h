#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <optional>

class QDateTime;
class SharedMemory;
class QWidget;
class Variant;

// The module's calls into the host's service libraries qlCommon and qlSkin,
// and the module's attachment of the host's shared-memory block.
//
// Each helper looks its host function up by library and export name at every
// call (nothing is cached, so a library installed or removed while the host
// runs is taken as it is) and does without it when it is missing.

// Fills Values and Captions (either may be nullptr) with the host dictionary
// DictName, codes and display texts pairwise, and answers the host's entry
// count (without the row AddAll adds); 0, lists untouched, when the host
// function is missing. PrefixCodes true writes each caption as
// code + "_" + caption; Null (or anything not a Boolean) means true exactly
// for the account-set dictionaries "用户账套", "基金账套" and "管理账套".
// AddAll puts "0" / "<全部>" in front when there are two entries or more.
int FillDictionaryEx(const QString& DictName, QStringList* Values, QStringList* Captions,
    const Variant& PrefixCodes, bool AddAll);
int FillDictionary(const QString& DictName, QStringList* Values, QStringList* Captions);

// The host database's current date and time; the local clock when the host
// function is missing.
QDateTime GetHostDatabaseDate();

// The account date: the host database's date plus the step "AccountDateStep"
// of section "SysInfo" in the host's ini file (0 when absent), at midnight.
QDateTime GetAccountDate();

// The host's ini file: beside the host's executable, named as it is with the
// extension ".ini".
QString HostIniFileName();

// Gives a dialog the host's look, when qlSkin has "SkinDialogForm" and the
// shared-memory block is attached; otherwise does nothing.
void ApplyDialogSkin(QWidget* Form, int Kind);

// The host's shared-memory block: 352 bytes named "GlobalMemoryVariantOf<n>"
// after the host application's window handle, in which the host publishes
// its colours. The module only reads it.
constexpr qsizetype GlobalMemorySize = 352;
// Byte offsets of the colours (Windows colour references, red in the low
// byte) that the grid paints with.
constexpr qsizetype GlobalMemoryOddRowColor = 256;
constexpr qsizetype GlobalMemoryEvenRowColor = 260;
constexpr qsizetype GlobalMemorySelectedRowColor = 268;
constexpr qsizetype GlobalMemoryStateFontColor = 308;

QString GlobalMemoryName(qint64 HostHandle);

// Opens the host's block and maps a view of the whole block. Does nothing
// when the block is attached already, and when the host made none (the
// module stays without a block: the grid keeps its own colours). Raises
// EOSError with the system's code and message when the block cannot be
// opened or the view cannot be mapped; nothing is kept open then.
void AttachGlobalMemory(qint64 HostHandle);
// Unmaps the view and closes the block, when there are any.
void DetachGlobalMemory();

// The attached block (closed while not attached) and its view (nullptr while
// not attached). The host may shrink the block while it is mapped, and the
// view then faults past the new end: read the colours through
// GlobalMemoryColor or GlobalMemoryColors, which cannot.
const SharedMemory& GlobalMemoryHandle();
const unsigned char* GlobalMemory();

// The 32-bit colour value at a byte offset of the block; 0 while the block
// is not attached or does not hold it.
quint32 GlobalMemoryColor(qsizetype offset);

// The four colours the grid paints with, read in one go; nothing while the
// block is not attached or no longer holds them.
struct TGlobalMemoryColors
{
    quint32 OddRow;
    quint32 EvenRow;
    quint32 SelectedRow;
    quint32 StateFont;
};
std::optional<TGlobalMemoryColors> GlobalMemoryColors();
