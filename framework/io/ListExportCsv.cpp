// The CSV form of the list export.

#include "framework/io/CsvFormula.h"
#include "framework/io/ListExport.h"
#include "framework/io/ShownRows.h"
#include "module/host/Qlwaitform.h"
#include "platform/core/Errors.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <memory>

namespace {

// Quotes a field when it holds a quote, a comma or a line break, or when it
// is a text protected from being run as a formula; true for the latter.
bool AppendCsvField(QByteArray& line, const QString& text, bool isText)
{
    const QString field = isText ? CsvFormula::Protected(text) : text;
    const bool protectedText = field.size() != text.size();
    const QByteArray bytes = field.toUtf8();
    if (!protectedText && !bytes.contains('"') && !bytes.contains(',') && !bytes.contains('\n')
        && !bytes.contains('\r')) {
        line += bytes;
        return false;
    }
    line += '"';
    for (char c : bytes) {
        if (c == '"')
            line += '"';
        line += c;
    }
    line += '"';
    return protectedText;
}

struct CloseFile
{
    void operator()(std::FILE* file) const { std::fclose(file); }
};

} // namespace

bool TListExport::WriteCsv(const QString& path)
{
    std::unique_ptr<std::FILE, CloseFile> file(std::fopen(QFile::encodeName(path).constData(), "wb"));
    if (!file)
        throw EOSError::fromLastError();
    QByteArray line("\xEF\xBB\xBF");
    const auto writeOut = [&] {
        if (std::fwrite(line.constData(), 1, size_t(line.size()), file.get()) != size_t(line.size()))
            throw EOSError::fromLastError();
        line.clear();
    };
    const auto& columns = m_rows.Columns();
    for (size_t c = 0; c < columns.size(); ++c) {
        if (c > 0)
            line += ',';
        AppendCsvField(line, columns[c].title, true);
    }
    line += "\r\n";
    WaitJob job(QStringLiteral("正在导出..."), m_rows.RowCount());
    for (int row = 0; row < m_rows.RowCount(); ++row) {
        if (!job.step(row))
            return false;
        for (size_t c = 0; c < columns.size(); ++c) {
            if (c > 0)
                line += ',';
            if (AppendCsvField(line, m_rows.Text(row, int(c)), columns[c].kind == TShownRows::Kind::Text))
                ++m_protectedTexts;
        }
        line += "\r\n";
        if (line.size() > (1 << 16))
            writeOut();
    }
    job.finish();
    writeOut();
    if (std::fflush(file.get()) != 0)
        throw EOSError::fromLastError();
    // A failure the stream kept for its close (a full disk on a file system
    // that reports it late) is a failure of the export.
    if (std::fclose(file.release()) != 0)
        throw EOSError::fromLastError();
    return true;
}
