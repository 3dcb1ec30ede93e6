#pragma once

#include <QByteArray>
#include <QString>

// A list that a business method hands over in batches: the caller takes one
// batch at a time, when it is ready for it, so that it can show the first
// rows while the rest is still to come and answer its user in between. Each
// batch is a record-set XML document (UTF-8) with the same fields.
class BusinessBatches
{
public:
    virtual ~BusinessBatches() = default;

    // The rows of the whole list as counted when it was opened; -1 when
    // not known.
    virtual qint64 total() const = 0;
    // Whether every batch has been handed over.
    virtual bool done() const = 0;
    // The next batch: its row count, 0 at the end (batch empty), negative on
    // a failure, which `error` says in Chinese (the batches before stand).
    virtual qint64 next(QByteArray& batch, QString& error) = 0;
    // A notice for the user about the rows handed over (rows shown with
    // characters replaced); complete at the end.
    virtual QString notice() const { return QString(); }
};
