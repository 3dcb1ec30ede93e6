/*
 * Carries a button press from Qt to the program and cuts glyph strips into icons. Qt's clicked
 * signal, whether from the user or from Click, runs Clicked inside the application's guard, which
 * sets the form's modal result before calling OnClick. Both glyph setters rebuild the icon through
 * ApplyGlyph and GlyphIcon.
 */
#include "platform/widgets/BitBtn.h"

#include "platform/widgets/Application.h"
#include "platform/widgets/Form.h"

#include <QBitmap>
#include <QIcon>

TButton::TButton(QAbstractButton* self) : TWinControl(self)
{
    QObject::connect(
        self, &QAbstractButton::clicked, self, [this] { Application()->Guarded([this] { Clicked(); }); });
}

void TButton::Click()
{
    static_cast<QAbstractButton*>(widget())->click();
}

void TButton::Clicked()
{
    if (m_modalResult != 0) {
        if (auto* form = qobject_cast<TForm*>(widget()->window()))
            form->SetModalResult(m_modalResult);
    }
    if (OnClick.assigned())
        OnClick(widget());
}

TBitBtn::TBitBtn(QWidget* owner) : QPushButton(owner), TButton(this)
{
    setAutoDefault(false);
}

void TBitBtn::SetGlyph(const QPixmap& value)
{
    m_glyph = value;
    ApplyGlyph();
}

void TBitBtn::SetNumGlyphs(int value)
{
    // At least 1, as ApplyGlyph divides by it.
    m_numGlyphs = std::max(1, value);
    ApplyGlyph();
}

void TBitBtn::ApplyGlyph()
{
    const QIcon icon = GlyphIcon(m_glyph, m_numGlyphs);
    setIcon(icon);
    // The size of one image, not of the strip: 32 by 16 with two glyphs gives 16 by 16.
    if (!m_glyph.isNull())
        setIconSize(QSize(m_glyph.width() / m_numGlyphs, m_glyph.height()));
}

QIcon GlyphIcon(const QPixmap& glyph, int numGlyphs)
{
    if (glyph.isNull())
        return QIcon();
    numGlyphs = std::max(1, numGlyphs);
    const int w = glyph.width() / numGlyphs;
    const QImage image = glyph.toImage();
    // Read once from the whole strip, so the disabled image is masked with the same colour.
    const QColor transparent = image.pixelColor(0, image.height() - 1);
    auto part = [&](int index) {
        QPixmap piece = glyph.copy(index * w, 0, w, glyph.height());
        piece.setMask(piece.createMaskFromColor(transparent, Qt::MaskInColor));
        return piece;
    };
    QIcon icon;
    icon.addPixmap(part(0), QIcon::Normal);
    if (numGlyphs > 1)
        icon.addPixmap(part(1), QIcon::Disabled);
    return icon;
}
