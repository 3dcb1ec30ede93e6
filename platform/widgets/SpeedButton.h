/*
 * Keeps caption, flat and down state in Qt's own text, auto-raise and checked state, so there is
 * no second copy to synchronise. The glyph strip and frame count are stored here because the icon
 * is derived from both.
 */
#pragma once

#include "platform/widgets/Control.h"

#include <QPixmap>
#include <QToolButton>

// A speed button (non-windowed): a flat-capable button with a glyph that
// never takes the focus.
class TSpeedButton : public QToolButton, public TGraphicControl
{
    Q_OBJECT
    QL_CONTROL_PROPERTIES
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(bool Flat READ Flat WRITE SetFlat)
    Q_PROPERTY(bool Down READ Down WRITE SetDown)
    Q_PROPERTY(int NumGlyphs READ NumGlyphs WRITE SetNumGlyphs)
public:
    explicit TSpeedButton(QWidget* owner = nullptr);

    QString Caption() const { return text(); }
    void SetCaption(const QString& value);
    bool Flat() const { return autoRaise(); }
    void SetFlat(bool value) { setAutoRaise(value); }
    bool Down() const { return isChecked(); }
    void SetDown(bool value);
    QPixmap Glyph() const { return m_glyph; }
    void SetGlyph(const QPixmap& value);
    int NumGlyphs() const { return m_numGlyphs; }
    void SetNumGlyphs(int value);

    TNotifyEvent OnClick;

private:
    // Must run after a change to m_glyph or m_numGlyphs. A 32 by 16 glyph with 2 frames gives a 16
    // by 16 icon size.
    void ApplyGlyph();

    QPixmap m_glyph;
    int m_numGlyphs = 1;
};
