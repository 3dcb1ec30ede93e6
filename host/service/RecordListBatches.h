#pragma once

#include "host/qlxaLib/BusinessService.h"
#include "host/service/ServiceStorage.h"

#include <QStringList>

#include <memory>
#include <optional>

class StoredBusinessService;

// The record list of one category handed over a page at a time: each batch
// is read from the database when the caller asks for it, going on from the
// key of the last row before, so that nothing stays open in between and the
// caller's other calls run as usual. Ends with a failure, not a fault, when
// the service it came from is gone.
class RecordListBatches : public BusinessBatches
{
public:
    RecordListBatches(StoredBusinessService& service, std::weak_ptr<const bool> serviceAlive, qint64 ywlb,
        qint64 total, qsizetype batchRows);

    qint64 total() const override { return m_total; }
    bool done() const override { return m_done; }
    qint64 next(QByteArray& batch, QString& error) override;
    QString notice() const override { return m_notice; }

private:
    StoredBusinessService& m_service;
    std::weak_ptr<const bool> m_serviceAlive;
    qint64 m_ywlb;
    qint64 m_total;
    static constexpr qsizetype kGrowth = 16; // the largest batch, in first batches
    qsizetype m_firstBatchRows;
    qsizetype m_batchRows; // of the next batch
    std::optional<FilterKey> m_after; // the key of the last row handed over
    QStringList m_repaired;
    QString m_notice;
    bool m_started = false;
    bool m_done = false;
};
