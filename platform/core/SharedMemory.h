#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

// A named block of memory that processes share, the stand-in for a Windows
// file mapping backed by the paging file: open an existing block by name, or
// create one of a given size, then map a view of the whole block.
//
// Every failure raises EOSError with the system's error code and message and
// leaves the object closed: no descriptor or view stays behind.
//
// Lifetime follows the Windows mapping as far as POSIX allows: a view stays
// valid until it is unmapped, whoever else closes; the object that created
// the block removes its name when it closes, so that a later host does not
// find a stale block of an earlier one. A creator that is killed cannot
// remove it: the block marks itself in use by its creator while that is
// open, and removeAbandoned finds the blocks no creator holds any more.
//
// Another process may shrink a block while it is mapped here; touching the
// view past the new end then faults (SIGBUS). read() copies bytes out
// without touching the view and cannot fault.
//
// Not thread-safe; one object belongs to one thread at a time.
class SharedMemory
{
public:
    SharedMemory() = default;
    ~SharedMemory();
    SharedMemory(const SharedMemory&) = delete;
    SharedMemory& operator=(const SharedMemory&) = delete;
    SharedMemory(SharedMemory&& other) noexcept;
    SharedMemory& operator=(SharedMemory&& other) noexcept;

    // Opens the existing block of that name with read and write access.
    // ENOENT when there is none.
    void open(const QString& name);
    // Creates a block of that name, size bytes, zero-filled, and marks it in
    // use until this object closes it. EEXIST when the name is taken, EINVAL
    // for a size below 1.
    void create(const QString& name, qsizetype size);
    // Opens the block, or creates it with size bytes when there is none yet
    // (also when another process removes it in between).
    void openOrCreate(const QString& name, qsizetype size);

    // Maps a view of the whole block for reading and writing; a failure
    // closes the block too.
    void map();
    void unmap();
    // Unmaps the view when there is one, then closes the block.
    void close();

    // Copies length bytes at offset into buffer. False when the block is
    // closed or does not hold them now (another process may have shrunk it
    // since it was opened); the buffer may then hold some of the bytes.
    bool read(qsizetype offset, void* buffer, qsizetype length) const;

    // Removes the blocks whose names start with prefix and that no creator
    // marks in use any more: those that a killed process left behind. Gives
    // their names. Where blocks go with their last handle (Windows) there is
    // nothing to remove.
    static QStringList removeAbandoned(const QString& prefix);

    bool isOpen() const;
    bool isMapped() const { return m_view != nullptr; }
    bool createdHere() const { return m_created; }
    QString name() const { return m_name; }
    // Size of the block in bytes (of an opened block as its creator made it).
    qsizetype size() const { return m_size; }
    // The mapped view, nullptr while not mapped.
    unsigned char* data() const { return static_cast<unsigned char*>(m_view); }

private:
    void adopt(qintptr handle, const QString& name, bool created);
    [[noreturn]] void fail(int code);

    // The system's handle of the block: a descriptor here, a HANDLE where the
    // block is a Windows file mapping.
    qintptr m_handle = -1;
    QString m_name;
    qsizetype m_size = 0;
    bool m_created = false;
    void* m_view = nullptr;
};
