#include "kmsxwh/qlKMSXWH_Container.h"

TFrmKMSXWH_Container::TFrmKMSXWH_Container(QWidget* owner) : TForm(owner)
{
    setObjectName(QStringLiteral("FrmKMSXWH_Container"));
    SetBounds(243, 180, 1044, 529);
    SetCaption(QStringLiteral("FrmKMSXWH_Container"));
}
