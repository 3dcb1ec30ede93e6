/*
 * Fills a new business database with sample books by walking constant tables and handing each row
 * to a DemoDataSink, which does the storing. Accounts go first, then each category directly
 * followed by its records, so that a record's account and category have been handed over before
 * the record itself. Users and dictionary items come last and refer to neither. The tables hold
 * UTF-8 literals that become QString on the way out, and a category's account lists are single
 * strings split at blanks.
 */
#include "host/service/DemoData.h"

#include <QStringList>

namespace {

struct Named
{
    // Four digits for the first level and two more for each level below. writeDemoData works the
    // level out from the length, so a code of another shape would get a wrong level.
    const char* code;
    const char* name;
};

// The first-level codes of the 2006 enterprise accounting standards that a
// securities or fund business uses, with common second- and third-level
// codes below them (two digits more per level).
const Named kAccounts[] = {
    { "1001", "库存现金" },
    { "1002", "银行存款" },
    { "100201", "工商银行存款" },
    { "100202", "建设银行存款" },
    { "100203", "招商银行存款" },
    { "1003", "存放中央银行款项" },
    { "1011", "存放同业" },
    { "1012", "其他货币资金" },
    { "1021", "结算备付金" },
    { "102101", "上海结算备付金" },
    { "102102", "深圳结算备付金" },
    { "1031", "存出保证金" },
    { "103101", "交易保证金" },
    { "103102", "期货保证金" },
    { "1101", "交易性金融资产" },
    { "110101", "股票投资" },
    { "11010101", "股票投资成本" },
    { "11010102", "股票投资公允价值变动" },
    { "110102", "债券投资" },
    { "11010201", "债券投资成本" },
    { "11010202", "债券投资公允价值变动" },
    { "110103", "基金投资" },
    { "11010301", "基金投资成本" },
    { "11010302", "基金投资公允价值变动" },
    { "110104", "权证投资" },
    { "1111", "买入返售金融资产" },
    { "111101", "买入返售证券" },
    { "1121", "应收票据" },
    { "1122", "应收账款" },
    { "1123", "预付账款" },
    { "1131", "应收股利" },
    { "1132", "应收利息" },
    { "113201", "应收债券利息" },
    { "113202", "应收存款利息" },
    { "113203", "应收买入返售利息" },
    { "1221", "其他应收款" },
    { "122101", "应收申购款" },
    { "122102", "应收清算款" },
    { "1231", "坏账准备" },
    { "1321", "代理业务资产" },
    { "1501", "持有至到期投资" },
    { "1502", "持有至到期投资减值准备" },
    { "1503", "可供出售金融资产" },
    { "150301", "可供出售股票" },
    { "150302", "可供出售债券" },
    { "1504", "可供出售金融资产减值准备" },
    { "1511", "长期股权投资" },
    { "1512", "长期股权投资减值准备" },
    { "1521", "投资性房地产" },
    { "1601", "固定资产" },
    { "1602", "累计折旧" },
    { "1603", "固定资产减值准备" },
    { "1701", "无形资产" },
    { "1702", "累计摊销" },
    { "1703", "无形资产减值准备" },
    { "1801", "长期待摊费用" },
    { "1811", "递延所得税资产" },
    { "1901", "待处理财产损溢" },
    { "2001", "短期借款" },
    { "2002", "存入保证金" },
    { "2003", "拆入资金" },
    { "2101", "交易性金融负债" },
    { "2111", "卖出回购金融资产款" },
    { "211101", "卖出回购证券款" },
    { "2201", "应付票据" },
    { "2202", "应付账款" },
    { "2203", "预收账款" },
    { "2211", "应付职工薪酬" },
    { "2221", "应交税费" },
    { "222101", "应交增值税" },
    { "222102", "应交所得税" },
    { "222103", "应交利息所得税" },
    { "222104", "应交印花税" },
    { "2231", "应付利息" },
    { "223101", "应付卖出回购利息" },
    { "2232", "应付股利" },
    { "2241", "其他应付款" },
    { "224101", "应付赎回款" },
    { "224102", "应付清算款" },
    { "2501", "长期借款" },
    { "2502", "应付债券" },
    { "2901", "递延所得税负债" },
    { "3001", "清算资金往来" },
    { "300101", "上海清算资金往来" },
    { "300102", "深圳清算资金往来" },
    { "3002", "货币兑换" },
    { "3101", "衍生工具" },
    { "3201", "套期工具" },
    { "3202", "被套期项目" },
    { "4001", "实收资本" },
    { "4002", "资本公积" },
    { "4101", "盈余公积" },
    { "4103", "本年利润" },
    { "4104", "利润分配" },
    { "410401", "未分配利润" },
    { "6011", "利息收入" },
    { "601101", "存款利息收入" },
    { "601102", "债券利息收入" },
    { "601103", "买入返售证券收入" },
    { "6021", "手续费及佣金收入" },
    { "6051", "其他业务收入" },
    { "6061", "汇兑损益" },
    { "6101", "公允价值变动损益" },
    { "610101", "股票公允价值变动损益" },
    { "610102", "债券公允价值变动损益" },
    { "610103", "基金公允价值变动损益" },
    { "6111", "投资收益" },
    { "611101", "股票投资收益" },
    { "611102", "债券投资收益" },
    { "611103", "基金投资收益" },
    { "611104", "股利收益" },
    { "611105", "权证投资收益" },
    { "6301", "营业外收入" },
    { "6402", "其他业务成本" },
    { "6403", "营业税金及附加" },
    { "6411", "利息支出" },
    { "641101", "卖出回购证券支出" },
    { "6421", "手续费及佣金支出" },
    { "642101", "交易佣金" },
    { "642102", "过户费" },
    { "6602", "管理费用" },
    { "6603", "财务费用" },
    { "6701", "资产减值损失" },
    { "670101", "金融资产减值损失" },
    { "670102", "长期股权投资减值损失" },
    { "670103", "坏账损失" },
    { "6711", "营业外支出" },
    { "6801", "所得税费用" },
    { "6901", "以前年度损益调整" },
};

// A business category with the accounts its entries post to: the accounts of
// its own side (debit and credit filters), and the special filters for
// interest income tax, impairment provision and impairment loss.
struct Category
{
    // Starts at 1, because 0 stands for 全部, which may hold no records. The names must differ as
    // well, since a category name may not be repeated.
    int number;
    const char* name;
    // Codes separated by blanks. Each must also be in kAccounts, because the service accepts a
    // record only for an account in the chart, and none may repeat within a list: category,
    // direction and code together make up a record's key.
    const char* own; // filtered as debit and as credit accounts
    // Empty when the category has no such filter, as with the next two lists.
    const char* tax; // interest income tax
    const char* reserve; // impairment provision
    const char* loss; // impairment loss
};

const Category kCategories[] = {
    { 1, "股票买入", "11010101 1021 102101 102102 3001 300101 300102 642101 642102 222104", "", "", "" },
    { 2, "股票卖出", "11010101 11010102 611101 1021 102101 102102 300101 300102 642101 222104", "", "", "" },
    { 3, "债券买入", "11010201 113201 1021 102101 3001 300101 642101", "", "", "" },
    { 4, "债券卖出", "11010201 11010202 113201 611102 1021 300101 642101", "222103", "", "" },
    { 5, "债券付息", "113201 601102 1002 100201 100202", "222103", "", "" },
    { 6, "债券兑付", "11010201 150302 1501 113201 601102 1002 100201", "222103", "1502", "670101" },
    { 7, "基金申购", "11010301 122101 1002 100201 100203 642101", "", "", "" },
    { 8, "基金赎回", "11010301 11010302 611103 224101 1002 100203", "", "", "" },
    { 9, "新股申购", "1021 102101 102102 122101 103101", "", "", "" },
    { 10, "新股中签", "11010101 150301 1021 102101 102102", "", "", "" },
    { 11, "权证行权", "110104 11010101 611105 1021 102101", "", "", "" },
    { 12, "买入返售", "1111 111101 113203 601103 1021 102101", "222103", "", "" },
    { 13, "卖出回购", "2111 211101 223101 641101 1021 102102", "", "", "" },
    { 14, "回购到期", "111101 211101 113203 223101 601103 641101 1021", "222103", "", "" },
    { 15, "股票分红", "1131 611104 1021 102101 102102", "222103", "", "" },
    { 16, "送股配股", "11010101 150301 1021 102101 4002", "", "", "" },
    { 17, "期货开仓", "3101 103102 1031 642101 1002", "", "", "" },
    { 18, "期货平仓", "3101 103102 6101 611101 642101", "", "", "" },
    { 19, "存款计息", "113202 601101 1002 100201 100202 100203", "222103", "", "" },
    { 20, "清算交收", "3001 300101 300102 122102 224102 1021 102101 102102", "", "", "" },
    { 21, "资产减值", "1503 150301 150302 1511 1122 1221", "", "1231 1502 1504 1512",
        "6701 670101 670102 670103" },
    { 22, "估值增值", "11010102 11010202 11010302 610101 610102 610103", "", "", "" },
};

// The accounts every category offers as corresponding accounts.
const char* const kCorresponding = "1002 100201 100202 100203 1021";

// The administrator may do everything; the clerk may add and edit but not
// delete.
struct User
{
    const char* code;
    const char* name;
    // A set of bits: 1 allows adding and editing, 2 allows deleting, so 3 grants both and 1 leaves
    // deletion out.
    int grant;
    bool administrator;
};
const User kUsers[] = { { "admin", "系统管理员", 3, true }, { "lihua", "李华", 1, false } };

struct DictionaryItem
{
    const char* dictionary;
    const char* code;
    const char* caption;
};

const DictionaryItem kDictionaries[] = {
    { "用户账套", "001", "证券自营账套" },
    { "用户账套", "002", "资产管理账套" },
    { "用户账套", "003", "经纪业务账套" },
    { "基金账套", "F001", "稳健成长混合型证券投资基金" },
    { "基金账套", "F002", "价值精选股票型证券投资基金" },
    { "基金账套", "F003", "增利债券型证券投资基金" },
    { "基金账套", "F004", "安心货币市场基金" },
    { "管理账套", "M001", "集合资产管理计划一号" },
    { "管理账套", "M002", "定向资产管理计划二号" },
    { "管理账套", "M003", "专项资产管理计划" },
};

QStringList codes(const char* list)
{
    // Skipping empty parts turns "" into an empty list. A plain split would give one empty string,
    // and with it a record without an account code.
    return QString::fromUtf8(list).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

} // namespace

void writeDemoData(DemoDataSink& sink)
{
    // The table has a parent code before the codes below it, and the sink receives them in that
    // order.
    for (const Named& account : kAccounts) {
        const QString code = QString::fromUtf8(account.code);
        // The level follows from the length: 1001 gives (4 - 4) / 2 + 1 = 1, 100201 gives 2 and
        // 11010101 gives 3.
        sink.account(code, QString::fromUtf8(account.name), int(code.size() - 4) / 2 + 1);
    }
    const auto addRecords = [&sink](int category, int direction, const QStringList& accounts) {
        for (const QString& km : accounts)
            sink.record(category, direction, km);
    };
    for (const Category& category : kCategories) {
        sink.category(category.number, QString::fromUtf8(category.name));
        const QStringList own = codes(category.own);
        // The second argument is the direction, numbered as the filter service names it: 0
        // corresponding, 1 debit, 2 credit, 3 interest income tax, 4 impairment provision, 5
        // impairment loss. Category 4 thus gets 5 + 7 + 7 + 1 = 20 records, and its two empty
        // lists add none.
        addRecords(category.number, 0, codes(kCorresponding));
        addRecords(category.number, 1, own);
        // The same accounts a second time: the table does not tell debit from credit, and the
        // direction alone keeps the two records apart.
        addRecords(category.number, 2, own);
        addRecords(category.number, 3, codes(category.tax));
        addRecords(category.number, 4, codes(category.reserve));
        addRecords(category.number, 5, codes(category.loss));
    }

    for (const User& user : kUsers)
        sink.user(QString::fromUtf8(user.code), QString::fromUtf8(user.name), user.grant, user.administrator);

    // Runs on across the dictionaries and is raised before use: the 用户账套 items get 1 to 3, the
    // 基金账套 items 4 to 7 and the 管理账套 items 8 to 10. Within one dictionary the numbers rise in
    // table order, but only the first dictionary starts at 1.
    int order = 0;
    for (const DictionaryItem& item : kDictionaries)
        sink.dictionaryItem(QString::fromUtf8(item.dictionary), QString::fromUtf8(item.code),
            QString::fromUtf8(item.caption), ++order);
}
