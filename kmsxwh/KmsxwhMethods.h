#pragma once

#include "kmsxwh/AccountChart.h"
#include "kmsxwh/UsedAccounts.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class BusinessBatches;

class Recordset;
class TqlComboBoxValue;
class Variant;
using RecordsetPtr = std::shared_ptr<Recordset>;

// The six business methods of the account filter function, and the host's
// chart of accounts that the record dialog looks codes up in: the one place
// where their names, parameter documents, the overload each one uses, the
// fields of their results and the way each failure is reported are fixed.
// The window, the record list and the record dialog call through here and
// never name a method or a parameter themselves.
//
// Every call goes to the host's gateway. A failure (a negative answer) is
// reported with the shared message box as the method's row below says, and
// nothing of the result is used after it.
namespace KmsxwhMethods {

enum class Method { YwlbList, List, Item, Add, Edit, Del, AccountList };

// Which overload of the gateway a method goes through.
enum class Overload { ByteStrings, WideStrings };

// What is fixed about one method.
struct MethodSpec
{
    const char* name;
    Overload overload;
    // The starting document of the parameters; null when the method takes no
    // parameters at all.
    const char* document;
    // The names set on the document's root, in this order.
    QStringList names;
    // The fields of the record set the result holds; none for the methods
    // whose result is only their answer (the add method's answer is the new
    // record's number).
    QStringList resultFields;
    // The failure report: the message box's title and style, and whether it
    // is shown even when the error text is empty. No title: not reported.
    const char* failureTitle;
    int failureStyle;
    bool reportEmptyError;
};

const MethodSpec& spec(Method method);

// The parameter document of a method: its starting document, or `start`
// when that is not empty, with the method's names set on the root to
// `values` (as many as names), in order; answered as XML text.
QString buildParams(Method method, const QStringList& values, const QString& start = QString());

// A key of the record list (a variant array of category, direction and
// account code) as the three texts the documents carry.
QStringList keyTexts(const Variant& nodeId);

// One call of a method with a ready parameter text. `result` and `error` are
// cleared first. On a negative answer the failure is reported (see spec())
// and `result` is cleared again, so that nothing of it can be used; a
// successful answer's error text is a notice, shown the same way.
qint64 call(Method method, const QString& params, Variant& result, QString& error);

// One call of a method of the wide-string overload that answers records,
// its result read from the service's UTF-8 text straight into `recordset`
// (nullptr when none comes back), with no other form of the text between.
// On failure it is reported as call() does, and `recordset` is untouched.
// A successful answer's error text is a notice: shown as call() shows it,
// or handed to `notice` when given, for the caller to show once.
bool callForRecords(Method method, const QString& params, RecordsetPtr& recordset, QString* notice = nullptr);

// Shows a notice that came with a method's result.
void ShowNotice(Method method, const QString& notice);

// A successful call's result as a record set; nullptr when none comes back.
// The text is read as the Unicode it is, as the list's rows are: a stored
// name that code page 936 cannot hold ("股票𠀀") shows in one form in the
// grid, the category boxes and the dialog's labels, not as "股票?" in some.
RecordsetPtr records(const Variant& result);

// The direction codes 0 to 5 and their names, index = code.
const QStringList& directionNames();

// A filter record as questions and confirmations name it:
// "股票买入 / 借方科目 / 1002 银行存款" (the account's name left out when empty).
QString describeRecord(
    const QString& category, int direction, const QString& code, const QString& accountName);

// --- The callers' operations -------------------------------------------
// Each reports its failure as spec() says and then leaves the caller's
// state alone.

// Which categories a category box lists: the window lists all of them, the
// record dialog leaves out category "0".
enum class CategoryListing { All, WithoutZero };

// Fills a category box from "KMSXWH_ywlbList": clears it, appends each
// category (`vc_mc` as caption, `l_bh` as value) and selects the first item.
// A failure leaves the box empty. The caller holds back the box's change
// handler while it loads, when it has one. The service's notice about the
// categories (names it could not read) is the window's to tell, once: the
// record dialog's box does not repeat it each time it opens.
void LoadCategories(TqlComboBoxValue* box, CategoryListing listing);

// "KMSXWH_List" with the parameter text the list's owner built (see
// buildParams(Method::List, {ywlb, ywlbmc}, start)). False on failure, with
// `recordset` untouched; on success `recordset` is the result's record set
// (nullptr when none came back).
// The service's notice about the rows (see callForRecords) goes to `notice`
// when given.
bool LoadList(const QString& params, RecordsetPtr& recordset, QString* notice = nullptr);

// "KMSXWH_List" handed over in batches of `batchRows` (BusinessBatches),
// for a list that shows its first rows at once; a failure is reported as
// LoadList's and gives nullptr.
std::unique_ptr<BusinessBatches> OpenList(const QString& params, qsizetype batchRows);
// A failure in the middle of a list that streams in, reported as LoadList's.
void ReportListFailure(const QString& error);

// "KMSXWH_Item" for one record's key (ywlb, jdfx, km); as LoadList.
bool LoadItem(const QStringList& key, RecordsetPtr& recordset);
// Whether "KMSXWH_Item" answers a record of the key. A failed call is not
// reported and counts as no record: the service still refuses to add a
// second record of a key.
bool RecordExists(const QStringList& key);

// "KMSXWH_Add_cg" or "KMSXWH_Edit_cg" with a document of
// buildParams(method, {ywlb, jdfx, km, old_jdfx, old_km}, start): the
// method's answer, negative on failure (reported). The add method's answer
// is the new record's number.
qint64 Save(Method method, const QString& params);

// The chart of accounts from "KMSXWH_kmList" (`vc_km`, `vc_kmmc`), in the
// order it came; nothing when the host cannot answer it (a failed call, or a
// result without those fields), which is not reported: the dialog and the
// import do without the chart then, and leave the check to the service.
std::optional<AccountChart> LoadAccounts();
// The same chart, shared: kept from the last call while the host answers the
// same text, so that each opening of the record dialog does not read and
// index the whole chart again. Null when the host cannot answer.
std::shared_ptr<const AccountChart> KeptAccounts();

// The accounts the filter records of one category use, from "KMSXWH_List"
// (with an empty ywlbmc), for the marks of the record dialog; nothing when
// the call fails, which is not reported: the marks are a help, the service
// still refuses a second record of a key.
std::optional<UsedAccounts> LoadUsedAccounts(const QString& category);

// Deletes the rows of a selection as the list's owner answers it (element 0
// the number of rows, elements 1 on their keys), one "KMSXWH_Del_cg" call
// per row on one reused document, stopping at the first failure (reported).
// A long batch runs on the wait window, which the user may cancel between
// two rows; it ends with a box saying what was done ("已删除 99,812 条，
// 取消于第 99,813 条"), and the failure of a batch says how many rows went
// before it; a failure without an error text shows no box. Answers the
// number of rows deleted. With `versionOf`, each row's delete names the
// version the list showed ("bb"). `stopped`, when given, is whether a
// failure stopped the batch, and `stale` whether it stopped at a record
// someone else had changed or deleted.
qint64 DeleteRows(const Variant& selects, const std::function<QString(const Variant&)>& versionOf = {},
    bool* stopped = nullptr, bool* stale = nullptr);

// "KMSXWH_Add_cg" for the rows of a batch that reports at its end, each key
// (ywlb, jdfx, km) in order, grouped by the service into few transactions:
// for each row the service took (at least the first), its error text, empty
// when added (a general one when the service gives none); a failed row does
// not stop the rows after it. Nothing is shown.
QStringList AddQuietly(const QList<QStringList>& keys);

} // namespace KmsxwhMethods
