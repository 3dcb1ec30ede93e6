/*
 * A plain container widget that takes no tab focus for itself.
 */
#include "platform/widgets/Frame.h"

TFrame::TFrame(QWidget* owner) : QWidget(owner), TWinControl(this)
{
    SetTabFocusPolicy(Qt::NoFocus);
}
