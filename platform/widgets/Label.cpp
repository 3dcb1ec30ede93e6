/*
 * Makes a text label that can size itself to its caption. Changes to the caption, font, wrapping
 * or auto-size switch end in AdjustBounds, which measures the text and applies the result through
 * SetBounds. Alignment and layout changes only set Qt's alignment flags.
 */
#include "platform/widgets/Label.h"

#include <QEvent>

TLabel::TLabel(QWidget* owner) : QLabel(owner), TGraphicControl(this)
{
    // Plain text stops Qt from reading tags in a caption as rich text, which AdjustBounds would
    // measure wrongly.
    setTextFormat(Qt::PlainText);
    ApplyAlignment();
    AdjustBounds();
}

void TLabel::SetCaption(const QString& value)
{
    setText(value);
    AdjustBounds();
}

void TLabel::SetAutoSize(bool value)
{
    m_autoSize = value;
    AdjustBounds();
}

void TLabel::SetAlignment(TAlignment value)
{
    m_alignment = value;
    ApplyAlignment();
}

void TLabel::SetLayout(TTextLayout value)
{
    m_layout = value;
    ApplyAlignment();
}

void TLabel::SetTransparent(bool value)
{
    m_transparent = value;
    setAutoFillBackground(!value && !ParentColor());
}

void TLabel::SetWordWrap(bool value)
{
    setWordWrap(value);
    AdjustBounds();
}

void TLabel::SetFont(const QFont& font)
{
    setFont(font);
    AdjustBounds();
}

void TLabel::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    // Also catches font changes that do not come through SetFont, such as one inherited from the
    // parent.
    if (event->type() == QEvent::FontChange)
        AdjustBounds();
}

void TLabel::ApplyAlignment()
{
    Qt::Alignment align = m_alignment == taRightJustify ? Qt::AlignRight
        : m_alignment == taCenter                       ? Qt::AlignHCenter
                                                        : Qt::AlignLeft;
    align |= m_layout == tlCenter ? Qt::AlignVCenter : m_layout == tlBottom ? Qt::AlignBottom : Qt::AlignTop;
    setAlignment(align);
}

void TLabel::AdjustBounds()
{
    if (!m_autoSize)
        return;
    const QFontMetrics metrics = fontMetrics();
    int w = 0;
    int h = metrics.height();
    if (wordWrap()) {
        // Wrapped text keeps the present width and adapts only its height; 10000 is just a tall
        // box to measure in.
        w = Width();
        h = metrics.boundingRect(QRect(0, 0, w, 10000), int(Qt::TextWordWrap), text()).height();
    } else {
        for (const QString& line : text().split(QLatin1Char('\n')))
            w = std::max(w, metrics.horizontalAdvance(line));
        // An empty caption still gets one line of height, and a caption with one line break gets
        // two.
        h = metrics.height() * std::max<int>(1, text().count(QLatin1Char('\n')) + 1);
    }
    int left = Left();
    // Holds the right edge still: with left 100 and width 50, a new width of 30 gives left 120,
    // and the edge stays at 150.
    if (m_alignment == taRightJustify)
        left = Left() + Width() - w;
    SetBounds(left, Top(), w, h);
}
