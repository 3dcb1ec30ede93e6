#pragma once

#include "platform/widgets/Types.h"

#include <QColor>
#include <QPalette>
#include <QPointer>
#include <QWidget>

class TPopupMenu;
class TWinControl;

// The role bases of every control. A control is a Qt widget of the right kind
// (a line edit, a combo box, a plain widget) that also derives from one of
// these role classes; the role class carries what all controls of that role
// share: geometry in pixels of the parent, Align and Anchors, the own Visible
// and Enabled flags, hint, tag, colour, pop-up menu, mouse capture.
//
// The two roles that the dialogs tell apart:
// - TWinControl: a windowed control. It can take the focus, has TabStop and
//   TabOrder, and can hold child controls (panels, forms, edits, buttons).
// - TGraphicControl: a non-windowed control. It never takes the focus and is
//   passed over by tab order and by the form walks (labels, bevels, images,
//   speed buttons, tool buttons).
// Test a control's role with Role<TWinControl>(object).
//
// The role classes are not QObjects; each control class publishes their
// properties by name through the QL_*_PROPERTIES macros below, so that code
// that reads or writes "ReadOnly", "Color", "Enabled" by name works for any
// control kind through Qt's property system.
class TControl
{
public:
    explicit TControl(QWidget* self);
    virtual ~TControl();
    TControl(const TControl&) = delete;
    TControl& operator=(const TControl&) = delete;

    QWidget* widget() const { return m_self; }
    QString Name() const { return m_self->objectName(); }
    QWidget* Parent() const { return m_self->parentWidget(); }
    // Moves the control into another parent; it shows there unless its own
    // Visible flag is off.
    void SetParent(QWidget* parent);

    int Left() const;
    int Top() const;
    int Width() const;
    int Height() const;
    void SetLeft(int value);
    void SetTop(int value);
    void SetWidth(int value);
    void SetHeight(int value);
    void SetBounds(int left, int top, int width, int height);
    int ClientWidth() const { return m_self->width(); }
    int ClientHeight() const { return m_self->height(); }
    void SetClientWidth(int value) { SetWidth(value); }
    void SetClientHeight(int value) { SetHeight(value); }

    // Aligned controls share the parent's area from its edges inwards:
    // alTop ones by their Top, alBottom ones by their bottom edge (lowest
    // first), alLeft by Left, alRight by their right edge, then alClient takes
    // the rest. Equal positions go in the order the controls took their Align.
    TAlign Align() const { return m_align; }
    void SetAlign(TAlign value);
    TAnchors Anchors() const { return m_anchors; }
    void SetAnchors(TAnchors value);

    // The control's own flags, as the form sets them; a control inside a
    // hidden or disabled parent keeps them.
    bool Visible() const;
    void SetVisible(bool value);
    bool Enabled() const;
    void SetEnabled(bool value);

    QString Hint() const { return m_self->toolTip(); }
    void SetHint(const QString& value) { m_self->setToolTip(value); }
    bool ShowHint() const { return m_showHint; }
    void SetShowHint(bool value) { m_showHint = value; }
    int Tag() const { return m_tag; }
    void SetTag(int value) { m_tag = value; }

    // The background (or, for edits and lists, the text area) colour. An
    // invalid colour means "the parent's"; setting a colour turns ParentColor off.
    QColor Color() const;
    void SetColor(const QColor& value);
    bool ParentColor() const { return !m_color.isValid(); }
    void SetParentColor(bool value);

    QFont Font() const { return m_self->font(); }
    void SetFont(const QFont& value) { m_self->setFont(value); }

    TPopupMenu* PopupMenu() const;
    void SetPopupMenu(TPopupMenu* menu);

    // Mouse capture: while on, the control receives the mouse wherever it is.
    bool MouseCapture() const { return m_mouseCapture; }
    void SetMouseCapture(bool value);

    void BringToFront() { SetZOrder(true); }
    void SendToBack() { SetZOrder(false); }
    virtual void SetZOrder(bool topMost);

    QPoint ClientToScreen(const QPoint& point) const { return m_self->mapToGlobal(point); }
    QPoint ScreenToClient(const QPoint& point) const { return m_self->mapFromGlobal(point); }
    void Invalidate() { m_self->update(); }
    void Repaint() { m_self->repaint(); }

protected:
    // The palette role that Color sets: the background for most controls,
    // the text area for edits, lists and grids.
    virtual QPalette::ColorRole ColorRole() const { return QPalette::Window; }

private:
    void ShowPopupMenuAt(const QPoint& position);

    QWidget* m_self;
    TAlign m_align = alNone;
    TAnchors m_anchors = DefaultAnchors;
    QColor m_color;
    QPointer<TPopupMenu> m_popupMenu;
    QMetaObject::Connection m_popupConnection;
    int m_tag = 0;
    bool m_showHint = false;
    bool m_mouseCapture = false;

    friend class ControlContainer;
    void Placed(); // remembers the geometry that anchors keep
    int m_alignSequence = 0; // order in which controls took their Align, for ties
    QRect m_anchorRect;
    QSize m_anchorBase;
};

class TWinControl : public TControl
{
public:
    explicit TWinControl(QWidget* self);
    ~TWinControl() override;

    // TabStop off keeps the control focusable by mouse and by code, but the
    // Tab key passes it over.
    bool TabStop() const { return m_tabStop; }
    void SetTabStop(bool value);
    // Position in the parent's tab list (0 first); writing moves the control
    // there, the others shift.
    int TabOrder() const;
    void SetTabOrder(int value);

    // The control and its parents up to the window are visible and enabled.
    bool CanFocus() const;
    void SetFocus() { widget()->setFocus(Qt::OtherFocusReason); }
    bool Focused() const { return widget()->hasFocus(); }

    // The child controls, in child order.
    QList<TControl*> Controls() const;
    int ControlCount() const { return Controls().size(); }

    // The area that aligned children share.
    virtual QRect AlignRect() const { return widget()->contentsRect(); }

protected:
    // The focus policy the control has when it is a tab stop.
    void SetTabFocusPolicy(Qt::FocusPolicy policy);

private:
    Qt::FocusPolicy m_tabPolicy = Qt::StrongFocus;
    bool m_tabStop = true;
};

class TGraphicControl : public TControl
{
public:
    explicit TGraphicControl(QWidget* self);
};

// The widget's own Visible flag: not hidden by itself (a window: on screen).
bool OwnVisible(const QWidget* w);

// The role of an object, or null: Role<TWinControl>(obj), Role<TControl>(w).
template<typename R> R* Role(QObject* object)
{
    return dynamic_cast<R*>(object);
}

// Published properties of every control.
#define QL_CONTROL_PROPERTIES                                                                                \
    Q_PROPERTY(int Left READ Left WRITE SetLeft)                                                             \
    Q_PROPERTY(int Top READ Top WRITE SetTop)                                                                \
    Q_PROPERTY(int Width READ Width WRITE SetWidth)                                                          \
    Q_PROPERTY(int Height READ Height WRITE SetHeight)                                                       \
    Q_PROPERTY(TAlign Align READ Align WRITE SetAlign)                                                       \
    Q_PROPERTY(int Anchors READ Anchors WRITE SetAnchors)                                                    \
    Q_PROPERTY(bool Visible READ Visible WRITE SetVisible)                                                   \
    Q_PROPERTY(bool Enabled READ Enabled WRITE SetEnabled)                                                   \
    Q_PROPERTY(QString Hint READ Hint WRITE SetHint)                                                         \
    Q_PROPERTY(bool ShowHint READ ShowHint WRITE SetShowHint)                                                \
    Q_PROPERTY(int Tag READ Tag WRITE SetTag)

#define QL_WINCONTROL_PROPERTIES                                                                             \
    QL_CONTROL_PROPERTIES                                                                                    \
    Q_PROPERTY(bool TabStop READ TabStop WRITE SetTabStop)                                                   \
    Q_PROPERTY(int TabOrder READ TabOrder WRITE SetTabOrder)

// Only the control kinds that publish a colour carry these.
#define QL_COLOR_PROPERTIES                                                                                  \
    Q_PROPERTY(QColor Color READ Color WRITE SetColor)                                                       \
    Q_PROPERTY(bool ParentColor READ ParentColor WRITE SetParentColor)
