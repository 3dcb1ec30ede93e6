#pragma once

#include "platform/widgets/Control.h"

#include <QGroupBox>

// The group-box role: a captioned frame around controls. Walks that make a
// whole form read-only keep a group box's own look and go into its contents.
class TCustomGroupBox : public TWinControl
{
public:
    using TWinControl::TWinControl;
};

class TGroupBox : public QGroupBox, public TCustomGroupBox
{
    Q_OBJECT
    QL_WINCONTROL_PROPERTIES
    QL_COLOR_PROPERTIES
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
public:
    explicit TGroupBox(QWidget* owner = nullptr);

    QString Caption() const { return title(); }
    void SetCaption(const QString& value) { setTitle(value); }

    QRect AlignRect() const override;
};
