/*
 * Relays a data set's change signal to its own listeners and adds an ActiveChanged whenever the
 * data set pointed at is replaced or destroyed.
 */
#include "platform/core/data/TDataSource.h"

TDataSource::TDataSource(QObject* owner) : QObject(owner)
{
}

void TDataSource::setDataSet(TADODataSet* dataSet)
{
    if (dataSet == m_dataSet)
        return;
    // Without this, the previous data set's changes would still reach the listeners.
    disconnect(m_changed);
    disconnect(m_destroyed);
    m_dataSet = dataSet;
    if (dataSet) {
        m_changed = connect(dataSet, &TADODataSet::changed, this, &TDataSource::DataChange);
        m_destroyed = connect(dataSet, &QObject::destroyed, this, &TDataSource::dataSetDestroyed);
    }
    emit DataChange(TDataEvent::ActiveChanged);
}

void TDataSource::dataSetDestroyed()
{
    disconnect(m_changed);
    disconnect(m_destroyed);
    m_dataSet = nullptr;
    emit DataChange(TDataEvent::ActiveChanged);
}
