#include "framework/qlPubUtils.h"

#include "module/host/Dllinterface.h"
#include "module/host/Qliniutils.h"
#include "platform/core/Errors.h"
#include "platform/core/Gbk.h"
#include "platform/core/SharedMemory.h"
#include "platform/core/Stdcall.h"
#include "platform/core/Variant.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QStringList>
#include <QWidget>

#include <cerrno>
#include <cstring>

namespace {

// The host functions, as the host libraries export them.
using TFillDictionaryToItems = int stdcall(const char* dictName, QStringList* values, QStringList* captions);
using TGetDatabaseDate = double stdcall();
using TSkinDialogForm = void stdcall(QWidget* form, int kind);

QString qlCommonDll()
{
    return QStringLiteral("qlCommon.dll");
}

QString qlSkinDll()
{
    return QStringLiteral("qlSkin.dll");
}

bool IsAccountSetDictionary(const QString& name)
{
    return name == QStringLiteral("用户账套") || name == QStringLiteral("基金账套")
        || name == QStringLiteral("管理账套");
}

// The attached block. Made on first use, so that the module's start may
// attach it before or after this unit's other statics are made; its
// destructor is this unit's finalisation: when the module is unloaded it
// unmaps the view and closes the block, as DetachGlobalMemory does.
SharedMemory& Block()
{
    static SharedMemory block;
    return block;
}

} // namespace

int FillDictionaryEx(const QString& DictName, QStringList* Values, QStringList* Captions,
    const Variant& PrefixCodes, bool AddAll)
{
    auto* fill = reinterpret_cast<TFillDictionaryToItems*>(
        GetLibProcAddress(qlCommonDll(), QStringLiteral("FillDictionaryToItems")));
    if (!fill)
        return 0;
    // QStringList sends no change notifications, so there is no update to
    // hold back while the lists are filled: whoever shows them takes them
    // when this returns.
    const QByteArray name = Gbk::fromUnicode(DictName);
    const int n = fill(name.constData(), Values, Captions);
    if (n > 0) {
        const bool prefix = PrefixCodes.isBool() ? PrefixCodes.toBool() : IsAccountSetDictionary(DictName);
        // A host that answers more entries than it put in either list gets
        // only the pairs that are there prefixed.
        if (prefix && Values && Captions) {
            const qsizetype pairs = qMin<qsizetype>(n, qMin(Values->size(), Captions->size()));
            for (qsizetype i = 0; i < pairs; ++i)
                (*Captions)[i] = Values->at(i) + u'_' + Captions->at(i);
        }
        if (AddAll && n > 1) {
            if (Values)
                Values->prepend(QStringLiteral("0"));
            if (Captions)
                Captions->prepend(QStringLiteral("<全部>"));
        }
    }
    return n;
}

int FillDictionary(const QString& DictName, QStringList* Values, QStringList* Captions)
{
    return FillDictionaryEx(DictName, Values, Captions, Variant::null(), false);
}

QDateTime GetHostDatabaseDate()
{
    auto* databaseDate = reinterpret_cast<TGetDatabaseDate*>(
        GetLibProcAddress(qlCommonDll(), QStringLiteral("GetDatabaseDate")));
    if (!databaseDate)
        return QDateTime::currentDateTime();
    return Variant::dateTimeFromOleDate(databaseDate());
}

QString HostIniFileName()
{
    const QFileInfo exe(QCoreApplication::applicationFilePath());
    return exe.absolutePath() + u'/' + exe.completeBaseName() + QStringLiteral(".ini");
}

QDateTime GetAccountDate()
{
    int step = 0;
    ReadIniValue(HostIniFileName(), QStringLiteral("SysInfo"), QStringLiteral("AccountDateStep"), step);
    return QDateTime(GetHostDatabaseDate().date().addDays(step), QTime(0, 0));
}

void ApplyDialogSkin(QWidget* Form, int Kind)
{
    auto* skin = reinterpret_cast<TSkinDialogForm*>(
        GetLibProcAddress(qlSkinDll(), QStringLiteral("SkinDialogForm")));
    if (skin && GlobalMemory())
        skin(Form, Kind);
}

QString GlobalMemoryName(qint64 HostHandle)
{
    return QStringLiteral("GlobalMemoryVariantOf%1").arg(HostHandle);
}

void AttachGlobalMemory(qint64 HostHandle)
{
    SharedMemory& block = Block();
    if (block.isOpen())
        return;
    SharedMemory attached;
    try {
        attached.open(GlobalMemoryName(HostHandle));
    } catch (const EOSError& e) {
        // No host block: the grid keeps its own colours. A block made here
        // would read 0 everywhere, black text on black rows.
        if (e.code() == ENOENT)
            return;
        throw;
    }
    // The colours are read at fixed offsets up to the block's end: a smaller
    // block of the host's would be read past its end.
    if (attached.size() < GlobalMemorySize)
        throw EOSError(EINVAL,
            QStringLiteral("共享内存块 %1 只有 %2 个字节，少于 %3 个字节。")
                .arg(attached.name())
                .arg(attached.size())
                .arg(GlobalMemorySize));
    attached.map();
    block = std::move(attached);
}

void DetachGlobalMemory()
{
    Block().close();
}

const SharedMemory& GlobalMemoryHandle()
{
    return Block();
}

const unsigned char* GlobalMemory()
{
    return Block().data();
}

quint32 GlobalMemoryColor(qsizetype offset)
{
    quint32 value = 0;
    if (!GlobalMemory() || offset < 0 || offset > GlobalMemorySize - qsizetype(sizeof value)
        || !Block().read(offset, &value, sizeof value))
        return 0;
    return value;
}

std::optional<TGlobalMemoryColors> GlobalMemoryColors()
{
    // One read of the span from the first colour to the last: the four are
    // as the host wrote them at one moment.
    constexpr qsizetype first = GlobalMemoryOddRowColor;
    constexpr qsizetype end = GlobalMemoryStateFontColor + qsizetype(sizeof(quint32));
    unsigned char span[end - first];
    if (!GlobalMemory() || !Block().read(first, span, sizeof span))
        return std::nullopt;
    const auto at = [&](qsizetype offset) {
        quint32 value;
        std::memcpy(&value, span + (offset - first), sizeof value);
        return value;
    };
    return TGlobalMemoryColors { at(GlobalMemoryOddRowColor), at(GlobalMemoryEvenRowColor),
        at(GlobalMemorySelectedRowColor), at(GlobalMemoryStateFontColor) };
}
