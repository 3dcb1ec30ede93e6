#pragma once

#include "module/host/Qlcombo.h"

// The host's value combo box: a drop-down list (no typing) of captions with
// a value each. `Value` reads the selected item's value ("" when none);
// writing it selects the item with that value.
class TqlComboBoxValue : public TqlCustomComboBox
{
    Q_OBJECT
public:
    explicit TqlComboBoxValue(QWidget* owner = nullptr);
};
