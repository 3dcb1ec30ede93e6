#pragma once

#include "platform/widgets/Control.h"

#include <QWidget>

enum TBevelCut { bvNone, bvLowered, bvRaised, bvSpace };

// A panel: a container with an optional caption drawn in its middle and up to
// two bevels (outer and inner) around its edge. The bevels and BorderWidth
// narrow the area that aligned children share.
class TPanel : public QWidget, public TWinControl
{
    Q_OBJECT
    QL_WINCONTROL_PROPERTIES
    QL_COLOR_PROPERTIES
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(TBevelCut BevelOuter READ BevelOuter WRITE SetBevelOuter)
    Q_PROPERTY(TBevelCut BevelInner READ BevelInner WRITE SetBevelInner)
    Q_PROPERTY(int BevelWidth READ BevelWidth WRITE SetBevelWidth)
    Q_PROPERTY(int BorderWidth READ BorderWidth WRITE SetBorderWidth)
    Q_PROPERTY(TAlignment Alignment READ Alignment WRITE SetAlignment)
public:
    explicit TPanel(QWidget* owner = nullptr);

    QString Caption() const { return m_caption; }
    void SetCaption(const QString& value);
    TBevelCut BevelOuter() const { return m_bevelOuter; }
    void SetBevelOuter(TBevelCut value);
    TBevelCut BevelInner() const { return m_bevelInner; }
    void SetBevelInner(TBevelCut value);
    int BevelWidth() const { return m_bevelWidth; }
    void SetBevelWidth(int value);
    int BorderWidth() const { return m_borderWidth; }
    void SetBorderWidth(int value);
    TAlignment Alignment() const { return m_alignment; }
    void SetAlignment(TAlignment value);

    QRect AlignRect() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int EdgeWidth() const;
    void Changed();

    QString m_caption;
    TBevelCut m_bevelOuter = bvRaised;
    TBevelCut m_bevelInner = bvNone;
    int m_bevelWidth = 1;
    int m_borderWidth = 0;
    TAlignment m_alignment = taCenter;
};
