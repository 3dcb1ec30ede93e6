/*
 * Holds the list of ledgers with one selected, and moves it between memory and the numbered keys
 * of the user's ini file. A list comes from load or from only, and both leave at least one entry
 * in it, which selected() relies on. A ledger is recognised by its setting string, not its
 * position, both for duplicates and for the one used last. A list made by only is fixed: add
 * refuses and rememberSelected writes nothing.
 */
#include "host/app/HostLedgers.h"

#include "host/service/SignIn.h"
#include "host/service/postgres/PgConnection.h"
#include "module/host/Qliniutils.h"
#include "platform/core/Errors.h"
#include "platform/core/Gbk.h"

#include <QDir>
#include <QRegularExpression>

namespace {

const QString kLedgers = QStringLiteral("Ledgers");
const QString kCount = QStringLiteral("Count");
const QString kLogIn = QStringLiteral("Login");
const QString kLastLedger = QStringLiteral("LastLedger");

// Keys are numbered from 1: the first ledger is Name1 with Setting1, and Count is the highest
// number.
QString nameKey(qsizetype number)
{
    return QStringLiteral("Name%1").arg(number);
}

QString settingKey(qsizetype number)
{
    return QStringLiteral("Setting%1").arg(number);
}

// A libpq value in single quotes, its quotes and backslashes escaped.
QString quoted(QString value)
{
    // Backslashes go first; the other way round, the ones put before the quotes would be doubled
    // too. A value o'neil becomes 'o\'neil'.
    value.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('\''), QLatin1String("\\'"));
    return u'\'' + value + u'\'';
}

} // namespace

HostLedgers HostLedgers::load(const QString& defaultSetting)
{
    HostLedgers ledgers;
    QString last;
    // A read failure is only logged: the ledgers read up to then stay, and the default one is
    // still added below.
    try {
        const TqlIniFile ini;
        const int count = ini.ReadInteger(kLedgers, kCount, 0);
        for (int number = 1; number <= count; ++number) {
            const HostLedger ledger { ini.ReadString(kLedgers, nameKey(number), {}),
                ini.ReadString(kLedgers, settingKey(number), {}) };
            // An entry lacking its name or setting is skipped, as nothing could be shown or opened
            // for it.
            if (!ledger.name.isEmpty() && !ledger.setting.isEmpty())
                ledgers.m_list.append(ledger);
        }
        last = ini.ReadString(kLogIn, kLastLedger, {});
    } catch (const QlError& error) {
        qWarning("%s", qUtf8Printable(error.message()));
    }
    const auto indexOf = [&ledgers](const QString& setting) {
        for (qsizetype i = 0; i < ledgers.m_list.size(); ++i) {
            if (ledgers.m_list.at(i).setting == setting)
                return int(i);
        }
        return -1;
    };
    if (indexOf(defaultSetting) < 0) {
        ledgers.m_list.prepend({ QStringLiteral("默认账套"), defaultSetting });
        ledgers.m_defaultFirst = true;
    }
    // The ledger used last may be gone from the list, or none was recorded; the default one is
    // surely in it by now.
    const int lastIndex = indexOf(last);
    ledgers.m_selected = lastIndex >= 0 ? lastIndex : indexOf(defaultSetting);
    return ledgers;
}

HostLedgers HostLedgers::only(const QString& setting)
{
    HostLedgers ledgers;
    ledgers.m_list.append({ QString(), setting });
    ledgers.m_fixed = true;
    return ledgers;
}

void HostLedgers::select(int index)
{
    if (index >= 0 && index < m_list.size())
        m_selected = index;
}

QString HostLedgers::add(const HostLedger& given)
{
    const HostLedger ledger { given.name.trimmed(), given.setting.trimmed() };
    if (m_fixed)
        return QStringLiteral("已用 --db 指定了账套，不能另选。");
    if (ledger.name.isEmpty())
        return QStringLiteral("请输入账套的名称。");
    if (ledger.setting.isEmpty())
        return QStringLiteral("请指定账套的文件或服务器。");
    for (const HostLedger& other : std::as_const(m_list)) {
        if (other.name == ledger.name)
            return QStringLiteral("已有名为“%1”的账套，请另取一个名称。").arg(ledger.name);
        // Settings are compared as text, so the same database written in another way counts as a
        // different one.
        if (other.setting == ledger.setting)
            return QStringLiteral("这个账套已在列表中，名为“%1”。").arg(other.name);
    }
    // The user's settings are in code page 936.
    qsizetype lost = 0;
    Gbk::fromUnicode(ledger.name + ledger.setting, &lost);
    if (lost > 0)
        return QStringLiteral("账套的名称或位置中有设置文件无法保存的字符，请改用其他字符。");
    // save writes m_list, so the ledger has to be in it first and is taken out again when saving
    // fails. The selection moves only after a successful save.
    m_list.append(ledger);
    try {
        save();
    } catch (const QlError& error) {
        m_list.removeLast();
        return QStringLiteral("无法保存账套列表：%1").arg(error.message());
    }
    m_selected = int(m_list.size() - 1);
    return {};
}

void HostLedgers::rememberSelected() const
{
    if (m_fixed)
        return;
    try {
        TqlIniFile ini;
        // The setting is kept rather than the index, which shifts by one when load puts the
        // default ledger in front.
        ini.WriteString(kLogIn, kLastLedger, selected().setting);
        ini.UpdateFile();
    } catch (const QlError& error) {
        qWarning("%s", qUtf8Printable(error.message()));
    }
}

void HostLedgers::save() const
{
    // The default ledger is the host's, not the user's: it is not kept.
    const QList<HostLedger> own = m_list.mid(m_defaultFirst ? 1 : 0);
    TqlIniFile ini;
    // load reads no further than Count, so higher-numbered keys left in the file do no harm.
    ini.WriteInteger(kLedgers, kCount, int(own.size()));
    for (qsizetype i = 0; i < own.size(); ++i) {
        ini.WriteString(kLedgers, nameKey(i + 1), own.at(i).name);
        ini.WriteString(kLedgers, settingKey(i + 1), own.at(i).setting);
    }
    ini.UpdateFile();
}

QString HostLedgers::serverSetting(const QString& address, const QString& database)
{
    QString host = address.trimmed();
    QString port;
    // "db1:5433", "[::1]:5433"; an address of IPv6 without brackets has no
    // port.
    static const QRegularExpression withPort(QStringLiteral("^\\[?([^\\[\\]]*?)\\]?:(\\d+)$"));
    // "::1" fits the pattern too, with port 1, but has two colons and no bracket, so it is left
    // whole as a host.
    if (const QRegularExpressionMatch match = withPort.match(host);
        match.hasMatch() && (host.startsWith(u'[') || host.count(u':') == 1)) {
        host = match.captured(1);
        port = match.captured(2);
    } else if (host.startsWith(u'[') && host.endsWith(u']')) {
        host = host.mid(1, host.size() - 2);
    }
    // "db1:5433" with database books gives host='db1' port=5433 dbname='books'. The port needs no
    // quotes, since the pattern lets only digits through.
    QString setting = QStringLiteral("host=%1").arg(quoted(host));
    if (!port.isEmpty())
        setting += QStringLiteral(" port=%1").arg(port);
    return setting + QStringLiteral(" dbname=%1").arg(quoted(database.trimmed()));
}

QString HostLedgers::placeOf(const QString& setting)
{
    if (isPostgresSetting(setting))
        return QStringLiteral("服务器：%1").arg(PgConnection::describe(setting));
    return QStringLiteral("文件：%1").arg(QDir::toNativeSeparators(setting));
}
