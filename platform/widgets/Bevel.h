/*
 * Joins a plain Qt widget, which does the painting, to the non-windowed control role, and
 * publishes its shape and style as Qt properties.
 */
#pragma once

#include "platform/widgets/Control.h"

#include <QWidget>

enum TBevelShape { bsBox, bsFrame, bsTopLine, bsBottomLine, bsLeftLine, bsRightLine, bsSpacer };
// For a box, lowered puts the dark colour on the top and left edges; raised puts the light one
// there.
enum TBevelStyle { bsLowered, bsRaised };

// A bevel (non-windowed): a sunken or raised box, frame or line.
class TBevel : public QWidget, public TGraphicControl
{
    Q_OBJECT
    QL_CONTROL_PROPERTIES
    Q_PROPERTY(TBevelShape Shape READ Shape WRITE SetShape)
    Q_PROPERTY(TBevelStyle Style READ Style WRITE SetStyle)
public:
    explicit TBevel(QWidget* owner = nullptr);

    TBevelShape Shape() const { return m_shape; }
    void SetShape(TBevelShape value);
    TBevelStyle Style() const { return m_style; }
    void SetStyle(TBevelStyle value);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TBevelShape m_shape = bsBox;
    TBevelStyle m_style = bsLowered;
};
