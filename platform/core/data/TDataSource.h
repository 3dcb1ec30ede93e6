#pragma once

#include "platform/core/data/TADODataSet.h"

#include <QObject>
#include <QPointer>

// Points at a data set and tells its listeners (a grid) what changed in it:
// DataChange once per change of the data set, nothing while the data set's
// controls are disabled, one DataChange when they are enabled again after a
// change. Pointing it at another data set (or at none) is a change too.
// The data set is not owned; when it is destroyed the source points at none.
class TDataSource : public QObject
{
    Q_OBJECT
public:
    explicit TDataSource(QObject* owner = nullptr);

    TADODataSet* DataSet() const { return m_dataSet; }
    void setDataSet(TADODataSet* dataSet);

signals:
    void DataChange(TDataEvent event);

private:
    void dataSetDestroyed();

    QPointer<TADODataSet> m_dataSet;
    QMetaObject::Connection m_changed;
    QMetaObject::Connection m_destroyed;
};
