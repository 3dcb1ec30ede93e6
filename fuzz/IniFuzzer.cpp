// The ini file reader and writer on any file content: reading never fails
// on content, a value written reads back exactly after the file is saved and
// opened again, and writing one key changes the value of no other key.

#include "fuzz/FuzzCheck.h"
#include "fuzz/ScratchFile.h"
#include "module/host/Qliniutils.h"
#include "platform/core/Errors.h"
#include "platform/core/Gbk.h"

#include <utility>
#include <vector>

namespace {

// Section and key names as they appear in the content, read loosely: the
// names to compare before and after a write.
std::vector<std::pair<QString, QString>> namesIn(const QString& content)
{
    std::vector<std::pair<QString, QString>> names;
    QString section;
    for (const QString& raw : content.split(u'\n')) {
        const QString line = raw.trimmed();
        if (line.startsWith(u'['))
            section = line.mid(1, line.indexOf(u']') < 0 ? -1 : line.indexOf(u']') - 1);
        else if (line.contains(u'=') && names.size() < 64)
            names.emplace_back(section, line.left(line.indexOf(u'=')));
    }
    return names;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const ScratchFile scratch("ini");
    const QString& path = scratch.path();
    const QByteArrayView content(reinterpret_cast<const char*>(data), qsizetype(size));
    scratch.write(content);
    const auto names = namesIn(Gbk::toUnicode(content));

    // The value to write: the content's last bytes, read as UTF-8.
    const QString value = QString::fromUtf8(content.last(std::min<qsizetype>(content.size(), 12)));
    const QString section = QStringLiteral("Fuzz");
    const QString key = QStringLiteral("Key");

    std::vector<QString> before;
    bool written = false;
    {
        TqlIniFile ini(path);
        for (const auto& [s, k] : names) {
            before.push_back(ini.ReadString(s, k, QStringLiteral("<none>")));
            (void)ini.ReadInteger(s, k, 0);
            (void)ini.SectionExists(s);
        }
        try {
            ini.WriteString(section, key, value);
            written = true;
        } catch (const QlError&) {
            FUZZ_CHECK(
                value.contains(u'\n') || value.contains(u'\r'), "only a line break is refused in a value");
        }
        ini.UpdateFile();
    }

    TqlIniFile again(path);
    qsizetype replaced = 0;
    (void)Gbk::fromUnicode(value, &replaced);
    if (written && replaced == 0)
        FUZZ_CHECK(again.ReadString(section, key, QString()) == value, "the written value reads back");
    for (size_t i = 0; i < names.size(); ++i) {
        const auto& [s, k] = names[i];
        if (s.trimmed().compare(section, Qt::CaseInsensitive) == 0
            && k.trimmed().compare(key, Qt::CaseInsensitive) == 0)
            continue;
        FUZZ_CHECK(
            again.ReadString(s, k, QStringLiteral("<none>")) == before[i], "another key kept its value");
    }
    return 0;
}
