/*
 * Streams a list into a data set batch by batch. Start reads the first batch itself and hands the
 * rest to a timer, which the event dispatcher arms whenever the loop is about to go idle. Timer
 * and Complete both go through AddNext, and a load that has started ends in End. A held m_batches
 * is what marks a load as running.
 */
#include "framework/ListLoad.h"

#include "module/host/BusinessBatches.h"
#include "platform/core/Errors.h"
#include "platform/core/data/RecordsetXml.h"
#include "platform/core/data/TADODataSet.h"

#include <QAbstractEventDispatcher>
#include <QTimer>

TListLoad::TListLoad(QObject* parent) : QObject(parent), m_timer(new QTimer(this))
{
    // A batch each time the event loop has nothing else to do: what the
    // user does, and painting, come first.
    m_timer->setInterval(0);
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, [this] { AddNext(); });
    // The timer is single-shot, so it is armed anew before each wait; the pending timeout then
    // wakes the loop for one more batch.
    connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, this, [this] {
        if (m_batches && !m_timer->isActive())
            m_timer->start();
    });
}

// Defined here because destroying the unique_ptr needs the complete BusinessBatches, which the
// header only declares.
TListLoad::~TListLoad() = default;

bool TListLoad::Start(std::unique_ptr<BusinessBatches> batches, TADODataSet* dataSet, QString& error)
{
    // A new list replaces the one still coming in, which needs no word.
    m_timer->stop();
    m_batches.reset();
    QByteArray batch;
    // Zero counts as a failure here, though in AddNext it is the normal end.
    if (batches->next(batch, error) <= 0) {
        if (error.isEmpty())
            error = QStringLiteral("业务服务没有返回列表");
        return false;
    }
    RecordsetPtr records;
    try {
        records = RecordsetXml::read(QByteArrayView(batch));
    } catch (const QlError& failure) {
        error = QStringLiteral("列表的数据无法读取：%1").arg(failure.message());
        return false;
    }
    m_dataSet = dataSet;
    m_loaded = records->recordCount();
    // Keeps loaded from exceeding total: 200 rows against an announced 150 give 200 of 200.
    m_total = std::max(batches->total(), m_loaded);
    m_batches = std::move(batches);
    records->reserve(m_total); // the columns grow once, not by doubling
    dataSet->setRecordset(records);
    if (m_batches->done())
        End(QString(), false);
    else
        emit Progress(m_loaded, m_total);
    return true;
}

bool TListLoad::AddNext()
{
    if (!m_batches)
        return false;
    QByteArray batch;
    QString error;
    const qint64 outcome = m_batches->next(batch, error);
    if (outcome == 0) {
        End(QString(), false);
        return false;
    }
    if (outcome < 0) {
        End(error.isEmpty() ? QStringLiteral("业务服务未能给出列表的其余部分") : error, false);
        return false;
    }
    try {
        m_dataSet->AppendBatch(QByteArrayView(batch));
    } catch (const QlError& failure) {
        End(QStringLiteral("列表的数据无法读取：%1").arg(failure.message()), false);
        return false;
    }
    m_loaded = m_dataSet->RecordCount();
    m_total = std::max(m_total, m_loaded);
    emit Progress(m_loaded, m_total);
    return true;
}

void TListLoad::Complete()
{
    // A failing batch also ends the loop; the caller learns of it only through Finished.
    while (AddNext()) { }
}

void TListLoad::Stop()
{
    if (m_batches)
        End(QString(), true);
}

QString TListLoad::Notice() const
{
    return m_notice;
}

void TListLoad::End(const QString& failure, bool stopped)
{
    m_timer->stop();
    // The notice must be taken before the batches go. They go before the signal, so a directly
    // connected slot sees Loading() false and may call Start again.
    m_notice = m_batches->notice();
    m_batches.reset();
    emit Finished(failure, stopped);
}
