/*
 * Checks the rows of an import file and turns them into record keys of category number, direction
 * code and account code. Load has to come first, as it fills the category tables and the chart
 * that the rest reads. Check then judges one row at a time for the preview, and Add converts the
 * chosen rows through the same KeyOf and hands them on to be stored. Answers about existing
 * records and the keys already seen in the file are remembered between calls of Check.
 */
#include "kmsxwh/KmsxwhImport.h"

#include "kmsxwh/KmsxwhMethods.h"
#include "platform/core/Gbk.h"
#include "platform/core/Variant.h"
#include "platform/core/data/Recordset.h"

namespace {

// The account code's limit, in bytes of code page 936, as the record
// dialog's box and the service count it.
constexpr int MaxAccountBytes = 15;

// Check gives this verdict and AlreadyThere compares against it, so both use the one constant.
const QString AlreadyThereVerdict = QStringLiteral("已存在");

QString KeyText(const QStringList& key)
{
    // One text for the three parts, such as "2|1|1002", serves as the hash key for both m_existing
    // and m_inFile.
    return key.join(u'|');
}

} // namespace

const QStringList& TKmsxwhImportRules::Titles()
{
    // The order matters: KeyOf takes a row's values by these positions, 0 for the category, 1 for
    // the direction and 2 for the account code.
    static const QStringList titles { QStringLiteral("业务类别"), QStringLiteral("借贷方向"),
        QStringLiteral("科目代码") };
    return titles;
}

const QStringList& TKmsxwhImportRules::Example()
{
    static const QStringList example { QStringLiteral("股票买入"), QStringLiteral("借方科目"),
        QStringLiteral("1101") };
    return example;
}

QString TKmsxwhImportRules::Instructions()
{
    // A single arg call fills all three places at once, so a percent sign in an inserted text is
    // not taken for a place mark.
    return QStringLiteral(
        "导入文件：Excel 工作簿（.xlsx，读第一个可见的工作表，有几个时在预览中选择）或 CSV 文件"
        "（逗号分隔，UTF-8、UTF-16 或 GBK 编码）。\n"
        "标题行在第一行，或在前 10 "
        "行中（如本程序导出的工作簿在表名之下），须有以下三列，顺序不限，其他列不读：\n"
        "  业务类别：业务类别的名称或编号（两个业务类别同名时须填编号）\n"
        "  借贷方向：%1，或其代码 0 到 5\n"
        "  科目代码：会计科目表中的科目代码，最长 15 个字节（一个汉字 2 个字节）\n"
        "导入前先预览每一行的结果，可导入的行已勾选；已存在的记录不会重复导入。\n\n"
        "示例：\n"
        "%2\n"
        "%3\n"
        "2,贷方科目,1002\n")
        .arg(KmsxwhMethods::directionNames().join(QStringLiteral("、")), Titles().join(u','),
            Example().join(u','));
}

bool TKmsxwhImportRules::Load()
{
    using namespace KmsxwhMethods;
    Variant result;
    QString error;
    if (call(Method::YwlbList, QString(), result, error) < 0)
        return false;
    if (const RecordsetPtr categories = records(result)) {
        for (categories->moveFirst(); !categories->eof(); categories->moveNext()) {
            const QString number = categories->value(QStringLiteral("l_bh")).toString();
            // Category 0 stands for all of them: no record belongs to it.
            if (number == u"0")
                continue;
            m_categoryNumbers.insert(number);
            // Numbers are gathered in a list per name, so a name used by several categories can be
            // told from a unique one.
            m_categoryByName[categories->value(QStringLiteral("vc_mc")).toString().trimmed()] << number;
        }
    }
    // A chart that cannot be read does not fail the load: Check then leaves out the chart test and
    // Notice tells the user so.
    m_chart = LoadAccounts();
    return true;
}

bool TKmsxwhImportRules::Exists(const QStringList& key, const QString& text)
{
    // Only the keys the file holds are asked for, each once: reading every
    // record's key would cost the same for a file of three rows as for the
    // whole list.
    const auto known = m_existing.constFind(text);
    if (known != m_existing.constEnd())
        return *known;
    const bool exists = KmsxwhMethods::RecordExists(key);
    m_existing.insert(text, exists);
    return exists;
}

QString TKmsxwhImportRules::Notice() const
{
    if (m_chart)
        return QString();
    return QStringLiteral("无法读取会计科目表，预览没有检查科目代码是否在科目表中；"
                          "不在科目表中的科目代码导入时由业务服务拒绝，结果中列出原因。");
}

// A part that cannot be resolved comes back empty, which Check turns into a verdict. A name goes
// before a number: the text is tried as a category number only when no category has it as its
// name.
QStringList TKmsxwhImportRules::KeyOf(const QStringList& values) const
{
    const QString& category = values.value(0);
    // A name that two categories share names neither.
    const QStringList numbers = m_categoryByName.value(category);
    QString ywlb = numbers.size() == 1 ? numbers[0] : QString();
    if (numbers.isEmpty() && m_categoryNumbers.contains(category))
        ywlb = category;
    const QString& direction = values.value(1);
    QString jdfx;
    const qsizetype named = KmsxwhMethods::directionNames().indexOf(direction);
    // The position in the list of names is the direction's code. Failing that, one digit from 0 to
    // 5 is taken as it stands, while "6" or "05" leaves the part empty.
    if (named >= 0)
        jdfx = QString::number(named);
    else if (direction.size() == 1 && direction[0] >= u'0' && direction[0] <= u'5')
        jdfx = direction;
    return { ywlb, jdfx, values.value(2) };
}

// Judges one row, setting a verdict on every path and returning true only for a new record. The
// tests on the row itself come first, so Exists is asked only about a complete key that passed
// them.
bool TKmsxwhImportRules::Check(int line, const QStringList& values, QString& verdict)
{
    // Another sheet of the file is checked from its start.
    if (line <= m_lastLine)
        m_inFile.clear();
    m_lastLine = line;
    const QStringList key = KeyOf(values);
    if (key[0].isEmpty()) {
        // The category part is empty both for a shared name and for an unknown one, so the name is
        // looked up again to tell the user which it was.
        const QStringList named = m_categoryByName.value(values.value(0));
        if (named.size() > 1)
            verdict = QStringLiteral("业务类别「%1」有 %2 个同名（编号 %3），请填写编号")
                          .arg(values.value(0))
                          .arg(named.size())
                          .arg(named.join(QStringLiteral("、")));
        else
            verdict = values.value(0).isEmpty() ? QStringLiteral("业务类别为空")
                                                : QStringLiteral("业务类别不存在");
        return false;
    }
    if (key[1].isEmpty()) {
        verdict = values.value(1).isEmpty() ? QStringLiteral("借贷方向为空") : QStringLiteral("借贷方向无效");
        return false;
    }
    if (key[2].isEmpty()) {
        verdict = QStringLiteral("科目代码为空");
        return false;
    }
    // Bytes are counted, not characters: seven Chinese characters and a digit make 15 and pass,
    // eight Chinese characters make 16 and do not.
    if (Gbk::byteLength(key[2]) > MaxAccountBytes) {
        verdict = QStringLiteral("科目代码超过 %1 个字节").arg(MaxAccountBytes);
        return false;
    }
    if (m_chart && !m_chart->find(key[2])) {
        // The service's own words for the code it would refuse.
        verdict = QStringLiteral("科目代码不在会计科目表中");
        return false;
    }
    const QString text = KeyText(key);
    if (Exists(key, text)) {
        verdict = AlreadyThereVerdict;
        return false;
    }
    // Rows are checked in file order; the first of two equal rows is the new one.
    const auto first = m_inFile.constFind(text);
    if (first != m_inFile.constEnd()) {
        verdict = QStringLiteral("与第 %1 行重复").arg(*first);
        return false;
    }
    m_inFile.insert(text, line);
    verdict = QStringLiteral("新记录");
    return true;
}

bool TKmsxwhImportRules::AlreadyThere(const QString& verdict)
{
    // Recognises the verdicts by their wording, so the text for a repeated row in Check and the
    // two ends tested here must change together.
    return verdict == AlreadyThereVerdict
        || (verdict.startsWith(QStringLiteral("与第 ")) && verdict.endsWith(QStringLiteral(" 行重复")));
}

QStringList TKmsxwhImportRules::Add(const QList<QStringList>& rows)
{
    QList<QStringList> keys;
    // The keys are worked out anew from the rows' texts, one for each row in the same order.
    // Check's tests are not repeated here.
    for (const QStringList& values : rows)
        keys.append(KeyOf(values));
    return KmsxwhMethods::AddQuietly(keys);
}
