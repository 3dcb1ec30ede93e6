/*
 * Turns clicks into guarded OnClick calls and builds the icon from a glyph strip and its frame
 * count, rebuilding it when either changes.
 */
#include "platform/widgets/SpeedButton.h"

#include "platform/widgets/Application.h"
#include "platform/widgets/BitBtn.h"

TSpeedButton::TSpeedButton(QWidget* owner) : QToolButton(owner), TGraphicControl(this)
{
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    connect(this, &QToolButton::clicked, this, [this] {
        if (OnClick.assigned())
            Application()->Guarded([this] { OnClick(this); });
    });
}

void TSpeedButton::SetCaption(const QString& value)
{
    setText(value);
}

void TSpeedButton::SetDown(bool value)
{
    // Qt ignores setChecked on a button that is not checkable, so this must come first.
    setCheckable(true);
    setChecked(value);
}

void TSpeedButton::SetGlyph(const QPixmap& value)
{
    m_glyph = value;
    ApplyGlyph();
}

void TSpeedButton::SetNumGlyphs(int value)
{
    // ApplyGlyph divides by this count, so it may not drop below 1.
    m_numGlyphs = std::max(1, value);
    ApplyGlyph();
}

void TSpeedButton::ApplyGlyph()
{
    setIcon(GlyphIcon(m_glyph, m_numGlyphs));
    if (!m_glyph.isNull())
        setIconSize(QSize(m_glyph.width() / m_numGlyphs, m_glyph.height()));
}
