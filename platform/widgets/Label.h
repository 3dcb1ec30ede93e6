#pragma once

#include "platform/widgets/Control.h"

#include <QLabel>

// A text label (non-windowed). With AutoSize on it takes the size of its
// caption in its font; a right-justified label keeps its right edge when it
// grows or shrinks. Transparent labels show their parent through them; an
// opaque one paints its Color.
class TLabel : public QLabel, public TGraphicControl
{
    Q_OBJECT
    QL_CONTROL_PROPERTIES
    QL_COLOR_PROPERTIES
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(bool AutoSize READ AutoSize WRITE SetAutoSize)
    Q_PROPERTY(TAlignment Alignment READ Alignment WRITE SetAlignment)
    Q_PROPERTY(TTextLayout Layout READ Layout WRITE SetLayout)
    Q_PROPERTY(bool Transparent READ Transparent WRITE SetTransparent)
    Q_PROPERTY(bool WordWrap READ WordWrap WRITE SetWordWrap)
public:
    explicit TLabel(QWidget* owner = nullptr);

    QString Caption() const { return text(); }
    void SetCaption(const QString& value);
    bool AutoSize() const { return m_autoSize; }
    void SetAutoSize(bool value);
    TAlignment Alignment() const { return m_alignment; }
    void SetAlignment(TAlignment value);
    TTextLayout Layout() const { return m_layout; }
    void SetLayout(TTextLayout value);
    bool Transparent() const { return m_transparent; }
    void SetTransparent(bool value);
    bool WordWrap() const { return wordWrap(); }
    void SetWordWrap(bool value);
    void SetFont(const QFont& font);

protected:
    void changeEvent(QEvent* event) override;

private:
    void AdjustBounds();
    void ApplyAlignment();

    bool m_autoSize = true;
    bool m_transparent = false;
    TAlignment m_alignment = taLeftJustify;
    TTextLayout m_layout = tlTop;
};
