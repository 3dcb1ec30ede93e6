/*
 * Gives the program one application-wide cursor, the size of the primary screen and the
 * clipboard's text through two objects created on first use. SetCursor keeps at most one entry of
 * its own on Qt's override-cursor stack, and HourGlassCursor relies on that by saving the value it
 * finds and setting it back when destroyed. The clipboard object stores no text; its methods go
 * straight to Qt's clipboard.
 */
#include "platform/widgets/Screen.h"

#include <QClipboard>
#include <QCursor>
#include <QGuiApplication>
#include <QMimeData>
#include <QScreen>

TScreen* TScreen::instance()
{
    static TScreen screen;
    return &screen;
}

TScreen* Screen()
{
    return TScreen::instance();
}

namespace {
Qt::CursorShape ShapeOf(TCursor cursor)
{
    switch (cursor) {
    case crHourGlass:
        return Qt::WaitCursor;
    case crIBeam:
        return Qt::IBeamCursor;
    case crHandPoint:
        return Qt::PointingHandCursor;
    case crSizeWE:
        return Qt::SizeHorCursor;
    case crArrow:
    case crDefault:
        break;
    }
    return Qt::ArrowCursor;
}
} // namespace

void TScreen::SetCursor(TCursor value)
{
    if (value == m_cursor)
        return;
    // The screen cursor overrides the controls' own cursors; the default
    // gives them back.
    if (m_cursor != crDefault)
        QGuiApplication::restoreOverrideCursor();
    // Pushes and pops stay balanced: crHourGlass to crIBeam pops one entry and pushes one, while
    // crHourGlass to crDefault only pops.
    if (value != crDefault)
        QGuiApplication::setOverrideCursor(QCursor(ShapeOf(value)));
    m_cursor = value;
}

int TScreen::Width() const
{
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().width() : 0;
}

int TScreen::Height() const
{
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().height() : 0;
}

HourGlassCursor::HourGlassCursor() : m_saved(Screen()->Cursor())
{
    Screen()->SetCursor(crHourGlass);
}

HourGlassCursor::~HourGlassCursor()
{
    // Nested guards work because an inner one saved crHourGlass, so the hourglass stays until the
    // outermost guard ends.
    Screen()->SetCursor(m_saved);
}

TClipboard* TClipboard::instance()
{
    static TClipboard clipboard;
    return &clipboard;
}

TClipboard* Clipboard()
{
    return TClipboard::instance();
}

QString TClipboard::AsText() const
{
    return QGuiApplication::clipboard()->text();
}

void TClipboard::SetAsText(const QString& value)
{
    QGuiApplication::clipboard()->setText(value);
}

bool TClipboard::HasText() const
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    return data && data->hasText();
}

void TClipboard::Clear()
{
    QGuiApplication::clipboard()->clear();
}
