#pragma once

#include <QPointer>
#include <QString>

class TADODataSet;

// A list held still for the length of a block: the data set's controls are
// disabled, so that the grid repaints once at the end instead of at every
// record the work moves over, and, when the work is long, the wait window
// tells the user what is being done. However the block ends (a return, an
// exception from a handler or a business call), the controls come back and
// the window closes: the grid never stays frozen.
//
// Controls come back first, while the window still shows its text: the one
// repaint happens under it. Only the data set that was disabled is enabled
// again, even when the block has replaced it or it has been deleted meanwhile.
class ListFreeze
{
public:
    // A null or closed data set is not disabled; the freeze then holds
    // nothing until Hold gives it one.
    explicit ListFreeze(TADODataSet* dataSet);
    ~ListFreeze();
    ListFreeze(const ListFreeze&) = delete;
    ListFreeze& operator=(const ListFreeze&) = delete;

    // Moves the freeze to another open data set (a reload that handed back
    // a new one): the one held so far is enabled, the new one disabled. The
    // same data set, or a null or closed one, changes nothing.
    void Hold(TADODataSet* dataSet);

    // Shows the wait window with text (or changes its text) until the end.
    void ShowWait(const QString& text);

    // Ends the freeze before the block does: the controls come back, then
    // the wait window, if shown, says finalText when one is given, and
    // closes. Nothing is left for the destructor to do.
    void End(const QString& finalText = QString());

private:
    QPointer<TADODataSet> m_disabled;
    bool m_waitShown = false;
};
