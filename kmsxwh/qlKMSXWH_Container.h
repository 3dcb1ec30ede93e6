#pragma once

#include "platform/widgets/Form.h"

// The maintenance window of the account filter function: what Show_KMSXWH
// hands to the host, owned by the host's application object. The host shows,
// docks and frees it.
//
// Hosts take the window as the form it is, so TForm stays the first base of
// this class.
class TFrmKMSXWH_Container : public TForm
{
    Q_OBJECT
public:
    explicit TFrmKMSXWH_Container(QWidget* owner);
};
