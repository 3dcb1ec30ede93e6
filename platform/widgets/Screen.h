#pragma once

#include "platform/widgets/Types.h"

#include <QString>

// The screen: the cursor shown over every window of the application. Code
// saves it, shows the hourglass for a long step and puts the saved one back.
class TScreen
{
public:
    static TScreen* instance();

    TCursor Cursor() const { return m_cursor; }
    void SetCursor(TCursor value);

    int Width() const;
    int Height() const;

private:
    TScreen() = default;
    TCursor m_cursor = crDefault;
};

TScreen* Screen();

// Shows the hourglass while it lives and then restores the cursor it found.
class HourGlassCursor
{
public:
    HourGlassCursor();
    ~HourGlassCursor();
    HourGlassCursor(const HourGlassCursor&) = delete;
    HourGlassCursor& operator=(const HourGlassCursor&) = delete;

private:
    TCursor m_saved;
};

// The clipboard, for text.
class TClipboard
{
public:
    static TClipboard* instance();
    QString AsText() const;
    void SetAsText(const QString& value);
    bool HasText() const;
    void Clear();
};

TClipboard* Clipboard();
