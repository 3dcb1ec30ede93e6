#pragma once

#include "platform/core/Event.h"

#include <QColor>
#include <QFlags>
#include <QFont>
#include <QString>

class QObject;

// The small shared vocabulary of the visual platform: event types, alignment
// and anchor kinds, modal results, the system colours and fonts the forms use.

using TNotifyEvent = Event<void(QObject* Sender)>;
// A character event: the handler may change Key, or set it to 0 to swallow it.
using TKeyPressEvent = Event<void(QObject* Sender, QChar& Key)>;
// Asked before a form closes; a handler that clears CanClose keeps it open.
using TCloseQueryEvent = Event<void(QObject* Sender, bool& CanClose)>;
// A key-down event: Key is a Qt key code; setting it to 0 swallows the key.
using TKeyEvent = Event<void(QObject* Sender, int& Key, Qt::KeyboardModifiers Shift)>;

// The keyboard modifiers, the mouse buttons held and the double-click flag of
// a mouse event.
enum TShiftStateFlag {
    ssShift = 0x1,
    ssAlt = 0x2,
    ssCtrl = 0x4,
    ssLeft = 0x8,
    ssRight = 0x10,
    ssMiddle = 0x20,
    ssDouble = 0x40,
};
Q_DECLARE_FLAGS(TShiftState, TShiftStateFlag)
Q_DECLARE_OPERATORS_FOR_FLAGS(TShiftState)

enum TMouseButton { mbLeft, mbRight, mbMiddle };

// A mouse-button event: X and Y are the control's own pixels.
using TMouseEvent = Event<void(QObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;

enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };

enum TAnchorKind { akLeft = 1, akTop = 2, akRight = 4, akBottom = 8 };
using TAnchors = int; // a set of TAnchorKind bits
constexpr TAnchors DefaultAnchors = akLeft | akTop;

enum TAlignment { taLeftJustify, taRightJustify, taCenter };
enum TTextLayout { tlTop, tlCenter, tlBottom };

// Modal results, numbered as the Windows dialog results.
enum TModalResult : int {
    mrNone = 0,
    mrOk = 1,
    mrCancel = 2,
    mrAbort = 3,
    mrRetry = 4,
    mrIgnore = 5,
    mrYes = 6,
    mrNo = 7
};

enum TCursor { crDefault, crArrow, crHourGlass, crIBeam, crHandPoint, crSizeWE };

// System colours: the palette roles they stand for on this platform.
QColor clWindow();
QColor clBtnFace();
QColor clWindowText();
QColor clMedGray();
QColor clHighlight();

// Windows colour references, as the host's colour block holds them: red in
// the low byte, then green and blue.
QColor ColorFromColorRef(quint32 colorRef);
quint32 ColorRefFromColor(const QColor& color);

// A font as a form description gives it: family and height in the Windows
// sense (negative: the character height in pixels; positive: the cell height,
// taken here as the pixel size too).
QFont MakeFont(const QString& family, int height, bool bold = false);
