#pragma once

#include "host/qlxaLib/BusinessService.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

class ParamDocument;
class ServiceStorage;
class StorageError;
struct FilterKey;
struct Person;
struct LogFilter;

// The host's business service over a storage: the account filter methods
// ("KMSXWH_ywlbList", "KMSXWH_List", "KMSXWH_Item", "KMSXWH_Add_cg",
// "KMSXWH_Edit_cg", "KMSXWH_Del_cg"), the chart of accounts that the record
// dialog looks codes up in ("KMSXWH_kmList"), the current user's rights, the
// host's dictionaries and the database date. The methods' meaning (what a parameter
// document must hold, the order of the checks, the Chinese texts, the
// record-set XML of the answers) lives here once, whatever database holds
// the data, so that two storages with the same data answer byte for byte
// the same.
//
// Each write runs in one storage transaction and checks everything first
// (rights, the document, the category, the direction, the account code, the
// key), so a refused or failed call changes nothing. A write whose commit was
// cut off by a lost connection is not repeated blindly: when the same call
// comes again, the data say whether the first one was kept.
//
// Lives in one thread; the calls are not reentrant.
class StoredBusinessService : public BusinessService
{
public:
    // Failure codes of `call`, all negative.
    enum Code {
        BadDocument = -1, // malformed parameter document, missing or malformed value, unknown method
        NoRight = -2, // the current user may not do this
        BadValue = -3, // a value that breaks a rule: category, direction, account code
        Duplicate = -4, // a record with that key exists already
        Gone = -5, // the record to read, change or delete is not there
        DatabaseFailed = -6,
        Changed = -7, // the record to change or delete was changed since it was shown
    };

    // The window name under which rights on the account filter maintenance
    // are kept: the object name of its window.
    static const QString kKmsxwhWindow;
    // The user a host works as when it names none.
    static const QString kDefaultUser;

    ~StoredBusinessService() override;

    QString currentUser() const override { return m_user; }
    void setCurrentUser(const QString& userCode) { m_user = userCode; }

    qint64 call(const QString& method, const QString& params, QString& result, QString& error) override;
    qint64 callUtf8(
        const QString& method, const QString& params, QByteArray& result, QString& error) override;
    // Runs the calls of a write method in transactions of at most a few
    // hundred calls or about 50 ms each, on a storage that nests
    // transactions; one call at a time on any other.
    qsizetype callGroup(const QString& method, const QStringList& params, bool stopAtFailure,
        QList<qint64>& outcomes, QStringList& errors) override;

    // "KMSXWH_List" a page at a time (RecordListBatches); any other method
    // as its whole answer.
    std::unique_ptr<BusinessBatches> callInBatches(
        const QString& method, const QString& params, qsizetype batchRows, QString& error) override;
    int formGrant(const QString& windowName) override;
    // The log of changes (操作日志) as a record set (l_id, vc_sj, vc_yh,
    // vc_jsj, vc_dz, vc_dx, vc_jz, vc_xz), newest first. On the server only
    // ql_admin may read it: anyone else gets NoRight.
    int auditLog(const LogFilter& filter, QByteArray& result, QString& error);
    int dictionary(const QString& name, QStringList& codes, QStringList& captions) override;
    double databaseDate() override;

    // People and rights, for the host's windows (StoredBusinessServicePeople.cpp).
    // Each change checks first that the current user administers people and
    // that the change is sound, and raises a QlError with a Chinese message
    // when not (or when the database refuses), having changed nothing.
    //
    // Why the current user may not administer people; empty when they may.
    QString peopleRefusal();
    // Every person for an administrator, else the current user's own entry.
    QList<Person> people();
    // A new person (code, name, rights) with a first password, which they
    // change at their first sign-in. The code's letters A to Z are kept in
    // lower case, as a server's login roles are.
    void addPerson(const Person& person, const QString& password);
    void setRights(const QString& code, int rights);
    void setEnabled(const QString& code, bool enabled);
    void resetPassword(const QString& code, const QString& password);
    // The current user's own password, given the old one.
    void changePassword(const QString& oldPassword, const QString& newPassword);
    // Whether the current user must set a password of their own before working.
    bool mustChangePassword();

    // For RecordListBatches: the next page of the records of a category
    // after the key `after` (moved on to the page's last), as a record-set
    // document; its rows, or a failure code with its text.
    qint64 listRecordBatch(qint64 ywlb, std::optional<FilterKey>& after, qsizetype limit,
        QStringList& repaired, QByteArray& batch, QString& error);
    // The notice of a record list whose rows `repaired` were shown repaired.
    QString recordListNotice(const QStringList& repaired);

protected:
    StoredBusinessService(std::unique_ptr<ServiceStorage> storage, const QString& userCode);
    ServiceStorage& storage() { return *m_storage; }

private:
    // Runs `work`, answering a storage's failure as the methods do
    // (DatabaseFailed or NoRight, `error` saying why).
    qint64 guarded(
        const QString& method, const QString& params, QString& error, const std::function<qint64()>& work);
    qint64 dispatch(const QString& method, const QString& params, QByteArray& result, QString& error);
    int listCategories(QByteArray& result, QString& error);
    int listAccounts(QByteArray& result);
    int listRecords(const ParamDocument& params, QByteArray& result, QString& error);
    // The checks of "KMSXWH_List": negative with the failure's text; 0 with
    // the whole answer in `result` when there is nothing to list; 1 with the
    // category to list.
    int openRecordList(const ParamDocument& params, qint64& ywlb, QByteArray& result, QString& error);
    // The failure code and text of a storage's failure in `method`.
    qint64 storageFailed(
        const QString& method, const QString& params, const StorageError& failure, QString& error);
    int readRecord(const ParamDocument& params, QByteArray& result, QString& error);
    qint64 addRecord(const ParamDocument& params, QString& error);
    int editRecord(const ParamDocument& params, QString& error);
    int deleteRecord(const ParamDocument& params, QString& error);
    std::optional<qint64> settledEarlier(const QString& method, const ParamDocument& params);

    int refuseStale(const FilterKey& key, const QString& gone, QString& error);
    int checkRight(int bit, QString& error);
    int checkCategory(qint64 ywlb, QString& error);
    int checkWritable(const FilterKey& key, QString& error);
    void requireAdministrator();
    Person person(const QString& code);

    std::unique_ptr<ServiceStorage> m_storage;
    QString m_user;
    // The call whose commit answer was lost, until the next call.
    QString m_uncertainMethod;
    QString m_uncertainParams;
    // While a group of calls runs: the current user's rights, once read.
    bool m_inGroup = false;
    std::optional<int> m_groupGrant;

    // Expires with the service, for the batches it handed out.
    std::shared_ptr<const bool> m_alive = std::make_shared<const bool>(true);
};
