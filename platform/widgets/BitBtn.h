#pragma once

#include "platform/widgets/Control.h"

#include <QPixmap>
#include <QPushButton>

// The push-button role: a windowed button with a modal result (a non-zero
// result closes the form it is on with that result before OnClick runs) and
// the Cancel flag (Escape on the form presses it). TBitBtn and any other push
// button share it; speed buttons and tool buttons do not.
class TButton : public TWinControl
{
public:
    explicit TButton(QAbstractButton* self);

    int ModalResult() const { return m_modalResult; }
    void SetModalResult(int value) { m_modalResult = value; }
    bool Cancel() const { return m_cancel; }
    void SetCancel(bool value) { m_cancel = value; }

    TNotifyEvent OnClick;

    // Presses the button as a click does.
    void Click();

protected:
    virtual void Clicked();

private:
    int m_modalResult = 0;
    bool m_cancel = false;
};

// A push button with a glyph. A glyph of NumGlyphs images side by side holds
// the normal picture first and the disabled one second; the colour of its
// bottom-left pixel is transparent.
class TBitBtn : public QPushButton, public TButton
{
    Q_OBJECT
    QL_WINCONTROL_PROPERTIES
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(int ModalResult READ ModalResult WRITE SetModalResult)
    Q_PROPERTY(bool Cancel READ Cancel WRITE SetCancel)
    Q_PROPERTY(int NumGlyphs READ NumGlyphs WRITE SetNumGlyphs)
public:
    explicit TBitBtn(QWidget* owner = nullptr);

    QString Caption() const { return text(); }
    void SetCaption(const QString& value) { setText(value); }
    QPixmap Glyph() const { return m_glyph; }
    void SetGlyph(const QPixmap& value);
    int NumGlyphs() const { return m_numGlyphs; }
    void SetNumGlyphs(int value);

private:
    void ApplyGlyph();

    QPixmap m_glyph;
    int m_numGlyphs = 1;
};

// Splits a glyph strip into its images and makes its bottom-left colour
// transparent: image 0 is the normal picture, image 1 (when there is one)
// the disabled one.
QIcon GlyphIcon(const QPixmap& glyph, int numGlyphs);
