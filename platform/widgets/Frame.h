#pragma once

#include "platform/widgets/Control.h"

#include <QWidget>

// A frame: a reusable group of controls that lives inside a parent control
// (a form, a panel, or any widget of the host). Its owner is its parent.
class TFrame : public QWidget, public TWinControl
{
    Q_OBJECT
    QL_WINCONTROL_PROPERTIES
    QL_COLOR_PROPERTIES
public:
    explicit TFrame(QWidget* owner = nullptr);
};
