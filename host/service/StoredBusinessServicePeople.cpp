// People and rights: the checks and texts of adding a person, changing
// their rights, disabling them and setting passwords, once for every
// storage. Who may do it the storage enforces (the server's roles, or the
// user table); what is sound is checked here first, so that a refused change
// touches nothing.
#include "host/service/ServiceStorage.h"
#include "host/service/SignIn.h"
#include "host/service/StoredBusinessService.h"

#include "platform/core/Gbk.h"

namespace {

// A login role's name holds at most 63 bytes: twenty characters of any
// script fit.
constexpr qsizetype kMaxCodeLength = 20;
constexpr qsizetype kMaxNameLength = 30;

bool hasUnrepresentable(const QString& text)
{
    qsizetype unrepresentable = 0;
    Gbk::fromUnicode(text, &unrepresentable);
    return unrepresentable > 0;
}

void checkCode(const QString& code)
{
    if (code.isEmpty())
        throw QlError(QStringLiteral("请输入用户代码。"));
    if (code.size() > kMaxCodeLength)
        throw QlError(QStringLiteral("用户代码最多 %1 个字符。").arg(kMaxCodeLength));
    for (const QChar c : code) {
        if (c.isSpace() || c.category() == QChar::Other_Control || c == u'"' || c == u'\'' || c == u'\\')
            throw QlError(QStringLiteral("用户代码不能含有空格、引号、反斜杠或控制字符。"));
    }
    if (code.startsWith(QLatin1String("ql_")) || code.startsWith(QLatin1String("pg_")))
        throw QlError(QStringLiteral("用户代码不能以 ql_ 或 pg_ 开头：它们留给数据库的组角色。"));
    if (hasUnrepresentable(code))
        throw QlError(QStringLiteral("用户代码含有 GBK 字符集无法表示的字符，请改用其他字符。"));
}

void checkName(const QString& name)
{
    if (name.isEmpty())
        throw QlError(QStringLiteral("请输入姓名。"));
    if (name.size() > kMaxNameLength)
        throw QlError(QStringLiteral("姓名最多 %1 个字符。").arg(kMaxNameLength));
    if (hasUnrepresentable(name))
        throw QlError(QStringLiteral("姓名含有 GBK 字符集无法表示的字符，请改用其他字符。"));
}

// Rights as the log shows them.
QString rightsText(int rights)
{
    QStringList names;
    if (rights & Person::View)
        names.append(QStringLiteral("查看"));
    if (rights & Person::Edit)
        names.append(QStringLiteral("新建与编辑"));
    if (rights & Person::Delete)
        names.append(QStringLiteral("删除"));
    return names.isEmpty() ? QStringLiteral("无") : names.join(QStringLiteral("、"));
}

void checkNewPassword(const QString& password)
{
    if (password.isEmpty())
        throw QlError(QStringLiteral("密码不能为空。"));
}

} // namespace

QString StoredBusinessService::peopleRefusal()
{
    return m_storage->peopleRefusal(m_user);
}

void StoredBusinessService::requireAdministrator()
{
    const QString refusal = peopleRefusal();
    if (!refusal.isEmpty())
        throw QlError(refusal);
}

QList<Person> StoredBusinessService::people()
{
    return m_storage->people(m_user);
}

Person StoredBusinessService::person(const QString& code)
{
    for (const Person& each : people()) {
        if (each.code.compare(code, Qt::CaseInsensitive) == 0)
            return each;
    }
    throw QlError(QStringLiteral("没有用户「%1」。").arg(code));
}

void StoredBusinessService::addPerson(const Person& person, const QString& password)
{
    requireAdministrator();
    Person added = person;
    added.code = foldedUserName(person.code.trimmed());
    added.name = person.name.trimmed();
    checkCode(added.code);
    checkName(added.name);
    checkNewPassword(password);
    for (const Person& each : people()) {
        if (each.code.compare(added.code, Qt::CaseInsensitive) == 0)
            throw QlError(QStringLiteral("已有用户代码为「%1」的用户。").arg(each.code));
    }
    m_storage->addPerson(m_user, added, password);
    // Every change of people and rights goes to the log, never a password.
    m_storage->logPeopleChange(m_user, QStringLiteral("新增操作员"), added.code, QString(),
        added.name + QStringLiteral("，") + rightsText(added.rights));
}

void StoredBusinessService::setRights(const QString& code, int rights)
{
    requireAdministrator();
    const Person target = person(code);
    if (target.code.compare(m_user, Qt::CaseInsensitive) == 0 && !(rights & Person::View))
        throw QlError(QStringLiteral("不能取消自己的查看权限：取消后您将无法登录。"));
    m_storage->setRights(m_user, target.code, rights);
    m_storage->logPeopleChange(
        m_user, QStringLiteral("修改权限"), target.code, rightsText(target.rights), rightsText(rights));
}

void StoredBusinessService::setEnabled(const QString& code, bool enabled)
{
    requireAdministrator();
    const Person target = person(code);
    if (target.code.compare(m_user, Qt::CaseInsensitive) == 0 && !enabled)
        throw QlError(QStringLiteral("不能停用自己。"));
    m_storage->setEnabled(m_user, target.code, enabled);
    m_storage->logPeopleChange(m_user, enabled ? QStringLiteral("启用操作员") : QStringLiteral("停用操作员"),
        target.code, target.enabled ? QStringLiteral("启用") : QStringLiteral("停用"),
        enabled ? QStringLiteral("启用") : QStringLiteral("停用"));
}

void StoredBusinessService::resetPassword(const QString& code, const QString& password)
{
    requireAdministrator();
    checkNewPassword(password);
    const QString target = person(code).code;
    m_storage->resetPassword(m_user, target, password);
    m_storage->logPeopleChange(m_user, QStringLiteral("重设密码"), target, QString(), QString());
}

void StoredBusinessService::changePassword(const QString& oldPassword, const QString& newPassword)
{
    checkNewPassword(newPassword);
    if (newPassword == oldPassword)
        throw QlError(QStringLiteral("新密码不能与原密码相同。"));
    if (!m_storage->checkPassword(m_user, oldPassword))
        throw QlError(QStringLiteral("原密码不正确，密码未改变。"));
    // The storage logs a person's own change of password itself: on the
    // server only the function that makes it may, as the person is no
    // administrator of the log.
    m_storage->changePassword(m_user, newPassword);
}

bool StoredBusinessService::mustChangePassword()
{
    const QList<Person> own = people();
    for (const Person& each : own) {
        if (each.code.compare(m_user, Qt::CaseInsensitive) == 0)
            return each.mustChangePassword;
    }
    return false;
}
