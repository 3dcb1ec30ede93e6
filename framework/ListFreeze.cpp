/*
 * Keeps at most one data set's controls disabled, handing them back when the freeze moves, ends
 * early or is destroyed, and closes the wait window if it showed one.
 */
#include "framework/ListFreeze.h"

#include "module/host/Qlwaitform.h"
#include "platform/core/data/TADODataSet.h"

ListFreeze::ListFreeze(TADODataSet* dataSet)
{
    Hold(dataSet);
}

ListFreeze::~ListFreeze()
{
    End();
}

void ListFreeze::Hold(TADODataSet* dataSet)
{
    if (!dataSet || !dataSet->Active() || dataSet == m_disabled)
        return;
    if (m_disabled)
        m_disabled->EnableControls();
    dataSet->DisableControls();
    m_disabled = dataSet;
}

void ListFreeze::ShowWait(const QString& text)
{
    ShowWaitForm(text);
    m_waitShown = true;
}

void ListFreeze::End(const QString& finalText)
{
    if (m_disabled)
        m_disabled->EnableControls();
    // Cleared so that the destructor, after an explicit End, finds nothing left to enable.
    m_disabled = nullptr;
    if (!m_waitShown)
        return;
    m_waitShown = false;
    if (!finalText.isEmpty())
        ShowWaitForm(finalText);
    CloseWaitForm();
}
