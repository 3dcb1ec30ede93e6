#include "host/service/RecordListBatches.h"

#include "host/service/StoredBusinessService.h"

RecordListBatches::RecordListBatches(StoredBusinessService& service, std::weak_ptr<const bool> serviceAlive,
    qint64 ywlb, qint64 total, qsizetype batchRows)
    : m_service(service)
    , m_serviceAlive(std::move(serviceAlive))
    , m_ywlb(ywlb)
    , m_total(total)
    , m_firstBatchRows(std::max<qsizetype>(batchRows, 1))
    , m_batchRows(m_firstBatchRows)
{
}

qint64 RecordListBatches::next(QByteArray& batch, QString& error)
{
    batch.clear();
    error.clear();
    if (m_done)
        return 0;
    if (m_serviceAlive.expired()) {
        m_done = true;
        error = QStringLiteral("业务服务已关闭，列表未能载入完整");
        return StoredBusinessService::DatabaseFailed;
    }
    const qint64 rows = m_service.listRecordBatch(m_ywlb, m_after, m_batchRows, m_repaired, batch, error);
    if (rows < 0) {
        m_done = true;
        batch.clear();
        return rows;
    }
    const qsizetype asked = m_batchRows;
    // Later batches grow, to a bound: each costs the caller's window a
    // pass over what it shows, while the first screen wants only the first.
    m_batchRows = std::min(m_batchRows * 2, m_firstBatchRows * kGrowth);
    if (rows < asked) {
        m_done = true;
        m_notice = m_service.recordListNotice(m_repaired);
    }
    // The first batch goes out even without rows: it gives the fields.
    if (rows == 0 && m_started) {
        batch.clear();
        return 0;
    }
    m_started = true;
    return 1;
}
