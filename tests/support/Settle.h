#pragma once

// Lets the queued events run and the actions update, as the event loop does
// between two steps of a user.

#include "platform/widgets/Application.h"

#include <QApplication>

inline void Settle()
{
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    Application()->UpdateActions();
}
