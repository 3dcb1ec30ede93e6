#pragma once

#include <QObject>
#include <QString>

#include <memory>

class QTimer;

class BusinessBatches;
class TADODataSet;

// A list that streams into its data set: the first batch makes the record
// set at once, so that the grid shows the first screen, and each further
// batch is added when the event loop is idle, one at a time, so that the
// window paints and answers its user in between. Work that needs every row calls Complete
// first. A failure in the middle keeps the rows loaded (every batch is added
// whole or not at all) and says so; Stop keeps them too.
class TListLoad : public QObject
{
    Q_OBJECT
    // For a caller outside the module (the host's screenshot waits for it).
    Q_PROPERTY(bool Loading READ Loading)

public:
    explicit TListLoad(QObject* parent = nullptr);
    ~TListLoad() override;

    // Reads the first batch into a new record set on `dataSet` and goes on
    // with the rest from the event loop. False, with the reason, when the
    // first batch fails (the data set is then left as it was).
    bool Start(std::unique_ptr<BusinessBatches> batches, TADODataSet* dataSet, QString& error);
    bool Loading() const { return m_batches != nullptr; }
    qint64 Loaded() const { return m_loaded; }
    qint64 Total() const { return m_total; }
    // Loads the rest now.
    void Complete();
    // Ends the load with the rows loaded so far.
    void Stop();
    // The service's notice about the rows, once the load has ended.
    QString Notice() const;

signals:
    void Progress(qint64 loaded, qint64 total);
    // The load ended: `failure` is the reason when a batch failed, empty
    // when the list is whole or was stopped (`stopped`).
    void Finished(const QString& failure, bool stopped);

private:
    // Adds the next batch; false when the load has ended.
    bool AddNext();
    void End(const QString& failure, bool stopped);

    std::unique_ptr<BusinessBatches> m_batches;
    TADODataSet* m_dataSet = nullptr;
    qint64 m_loaded = 0;
    qint64 m_total = 0;
    QString m_notice;
    QTimer* m_timer; // the next batch, once the event loop is idle
};
