/*
 * Provides a captioned box that reports the style's contents rectangle, inside title and frame, as
 * the area for aligned children.
 */
#include "platform/widgets/GroupBox.h"

#include <QStyle>
#include <QStyleOptionGroupBox>

TGroupBox::TGroupBox(QWidget* owner) : QGroupBox(owner), TCustomGroupBox(this)
{
    SetTabFocusPolicy(Qt::NoFocus);
}

QRect TGroupBox::AlignRect() const
{
    QStyleOptionGroupBox option;
    initStyleOption(&option);
    return style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxContents, this);
}
