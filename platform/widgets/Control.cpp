/*
 * Puts geometry, alignment, flags, colours, menus, mouse capture and tab stops on top of an
 * ordinary Qt widget, which each role object reaches through m_self. Changes of place, size or
 * visibility go to the widget first and are then passed to the ControlContainer of the parent,
 * which lays out the siblings again. Placed records the geometry that anchoring starts from, so it
 * runs before those layouts. Windowed controls also enter their parent's tab list on construction
 * and leave it on destruction.
 */
#include "platform/widgets/Control.h"

#include "platform/widgets/Application.h"
#include "platform/widgets/ControlContainer.h"
#include "platform/widgets/PopupMenu.h"

#include <QAbstractScrollArea>

namespace {
// Raised before use, so the first control to take an Align gets 1 and each later change of Align
// gets a higher number than those before it.
int g_alignSequence = 0;

void RealignParent(QWidget* w)
{
    if (auto* container = ControlContainer::of(w->parentWidget(), false))
        container->Realign();
}

void RealignSelf(QWidget* w)
{
    if (auto* container = ControlContainer::of(w, false))
        container->Realign();
}
} // namespace

TControl::TControl(QWidget* self) : m_self(self)
{
    // The application object dispatches keys and runs idle work for every control.
    TApplication::instance();
    // A control placed in a parent that is already on screen shows at once,
    // as the platform's controls do when they get a parent.
    if (QWidget* parent = self->parentWidget(); parent && !self->isWindow() && parent->isVisible())
        self->show();
}

TControl::~TControl()
{
    // A control class lists its Qt widget base before the role base, as TBitBtn does, so the role
    // is destroyed first and m_self is still a live widget here.
    if (m_mouseCapture)
        m_self->releaseMouse();
}

void TControl::SetParent(QWidget* parent)
{
    // Read before the move, because QWidget::setParent hides the widget and the flag could not be
    // told afterwards.
    const bool visible = Visible();
    m_self->setParent(parent);
    if (parent && visible)
        m_self->show();
    Placed();
    RealignParent(m_self);
}

int TControl::Left() const
{
    return m_self->isWindow() ? m_self->frameGeometry().x() : m_self->x();
}

int TControl::Top() const
{
    return m_self->isWindow() ? m_self->frameGeometry().y() : m_self->y();
}

int TControl::Width() const
{
    return m_self->width();
}

int TControl::Height() const
{
    return m_self->height();
}

void TControl::SetLeft(int value)
{
    SetBounds(value, Top(), Width(), Height());
}

void TControl::SetTop(int value)
{
    SetBounds(Left(), value, Width(), Height());
}

void TControl::SetWidth(int value)
{
    SetBounds(Left(), Top(), value, Height());
}

void TControl::SetHeight(int value)
{
    SetBounds(Left(), Top(), Width(), value);
}

void TControl::SetBounds(int left, int top, int width, int height)
{
    width = std::max(0, width);
    height = std::max(0, height);
    if (m_self->isWindow()) {
        // For a window, move places the outer frame while the resize below sets the area inside
        // it, so Left and Top include the frame but Width and Height do not.
        m_self->move(left, top);
        // A window of fixed size (a dialog) keeps it fixed at its new size.
        if (m_self->minimumSize() == m_self->maximumSize())
            m_self->setFixedSize(width, height);
        else
            m_self->resize(width, height);
    } else {
        m_self->setGeometry(left, top, width, height);
    }
    // The new geometry becomes the anchor base first; then the control's own children are laid out
    // in the new size, and last its siblings.
    Placed();
    RealignSelf(m_self);
    RealignParent(m_self);
}

void TControl::Placed()
{
    if (QWidget* parent = m_self->parentWidget()) {
        // The two values belong together: a control at x 300, 80 wide, in a parent 400 wide is
        // remembered as 20 pixels from the right edge.
        m_anchorRect = m_self->geometry();
        m_anchorBase = parent->size();
    }
}

void TControl::SetAlign(TAlign value)
{
    // Setting the same Align again keeps the old sequence number, so the control does not lose its
    // turn among equal positions.
    if (m_align == value)
        return;
    m_align = value;
    m_alignSequence = ++g_alignSequence;
    if (QWidget* parent = m_self->parentWidget()) {
        auto* container = ControlContainer::of(parent);
        container->Watch(m_self);
        container->Realign();
    }
}

void TControl::SetAnchors(TAnchors value)
{
    m_anchors = value;
    // Distances are taken afresh from where the control stands now, not from where it stood under
    // the old anchors.
    Placed();
    if (QWidget* parent = m_self->parentWidget())
        ControlContainer::of(parent)->Watch(m_self);
}

bool OwnVisible(const QWidget* w)
{
    if (w->isWindow())
        return w->isVisible();
    // Not hidden on its own: a child of a window not yet shown counts as visible.
    return !w->testAttribute(Qt::WA_WState_ExplicitShowHide) || !w->testAttribute(Qt::WA_WState_Hidden);
}

bool TControl::Visible() const
{
    return OwnVisible(m_self);
}

void TControl::SetVisible(bool value)
{
    m_self->setVisible(value);
    RealignParent(m_self);
}

bool TControl::Enabled() const
{
    // Qt sets this attribute only when the widget itself is disabled; isEnabled() would also be
    // false inside a disabled parent.
    return !m_self->testAttribute(Qt::WA_ForceDisabled);
}

void TControl::SetEnabled(bool value)
{
    m_self->setEnabled(value);
}

QColor TControl::Color() const
{
    return m_color.isValid() ? m_color : m_self->palette().color(ColorRole());
}

void TControl::SetColor(const QColor& value)
{
    m_color = value;
    QPalette palette = m_self->palette();
    palette.setColor(ColorRole(), value);
    m_self->setPalette(palette);
    // Qt does not fill a child widget with its Window colour unless told to.
    if (ColorRole() == QPalette::Window)
        m_self->setAutoFillBackground(true);
}

void TControl::SetParentColor(bool value)
{
    if (!value || !m_color.isValid())
        return;
    m_color = QColor();
    QPalette palette = m_self->palette();
    const QWidget* parent = m_self->parentWidget();
    palette.setColor(ColorRole(), (parent ? parent->palette() : QPalette()).color(ColorRole()));
    m_self->setPalette(palette);
    m_self->setAutoFillBackground(false);
}

TPopupMenu* TControl::PopupMenu() const
{
    return m_popupMenu;
}

void TControl::SetPopupMenu(TPopupMenu* menu)
{
    m_popupMenu = menu;
    // The old connection goes first, so replacing a menu does not leave two handlers opening it
    // for one request.
    QObject::disconnect(m_popupConnection);
    if (!menu) {
        m_self->setContextMenuPolicy(Qt::DefaultContextMenu);
        return;
    }
    m_self->setContextMenuPolicy(Qt::CustomContextMenu);
    m_popupConnection = QObject::connect(m_self, &QWidget::customContextMenuRequested, m_self,
        [this](const QPoint& position) { ShowPopupMenuAt(position); });
}

void TControl::ShowPopupMenuAt(const QPoint& position)
{
    // The QPointer turns null when the menu is destroyed, while the connection stays in place.
    if (!m_popupMenu)
        return;
    // A scroll area reports the position in its viewport.
    QWidget* origin = m_self;
    if (auto* area = qobject_cast<QAbstractScrollArea*>(m_self))
        origin = area->viewport();
    m_popupMenu->SetPopupComponent(m_self);
    const QPoint global = origin->mapToGlobal(position);
    m_popupMenu->Popup(global.x(), global.y());
}

void TControl::SetMouseCapture(bool value)
{
    if (m_mouseCapture == value)
        return;
    m_mouseCapture = value;
    if (!m_self->isVisible())
        return;
    if (value)
        m_self->grabMouse();
    else
        m_self->releaseMouse();
}

void TControl::SetZOrder(bool topMost)
{
    if (topMost)
        m_self->raise();
    else
        m_self->lower();
}

TWinControl::TWinControl(QWidget* self) : TControl(self)
{
    // The Qt base has already been constructed, so this picks up the policy native to that kind of
    // widget.
    m_tabPolicy = self->focusPolicy();
    if (QWidget* parent = self->parentWidget(); parent && !self->isWindow())
        ControlContainer::of(parent)->AddToTabList(self);
}

TWinControl::~TWinControl()
{
    if (auto* container = ControlContainer::of(widget()->parentWidget(), false))
        container->RemoveFromTabList(widget());
}

void TWinControl::SetTabFocusPolicy(Qt::FocusPolicy policy)
{
    m_tabPolicy = policy;
    SetTabStop(m_tabStop);
}

void TWinControl::SetTabStop(bool value)
{
    m_tabStop = value;
    // The flag is still stored, and SetTabFocusPolicy applies it if the control gets a focusable
    // policy later.
    if (m_tabPolicy == Qt::NoFocus)
        return;
    // Only the Tab bit is cleared: StrongFocus, 11, becomes 10, which still contains ClickFocus,
    // 2.
    widget()->setFocusPolicy(value ? m_tabPolicy : Qt::FocusPolicy(m_tabPolicy & ~Qt::TabFocus));
}

int TWinControl::TabOrder() const
{
    auto* container = ControlContainer::of(widget()->parentWidget(), false);
    return container ? container->TabIndexOf(widget()) : -1;
}

void TWinControl::SetTabOrder(int value)
{
    if (auto* container = ControlContainer::of(widget()->parentWidget(), false))
        container->MoveInTabList(widget(), value);
}

bool TWinControl::CanFocus() const
{
    // The own Visible and Enabled flags of the control and of each parent up
    // to the window; whether the window itself is on screen does not matter.
    for (const QWidget* w = widget(); w && !w->isWindow(); w = w->parentWidget()) {
        if (!OwnVisible(w) || w->testAttribute(Qt::WA_ForceDisabled))
            return false;
    }
    // The loop stops short of the window, so its enabled state is asked here; for a control that
    // is itself a window this alone decides.
    return widget()->window()->isEnabled();
}

QList<TControl*> TWinControl::Controls() const
{
    QList<TControl*> result;
    for (QObject* child : widget()->children()) {
        // The children also include helper objects such as the ControlContainer, so the widget
        // test must come before the cast.
        if (!child->isWidgetType() || static_cast<QWidget*>(child)->isWindow())
            continue;
        if (auto* control = Role<TControl>(child))
            result << control;
    }
    return result;
}

TGraphicControl::TGraphicControl(QWidget* self) : TControl(self)
{
    self->setFocusPolicy(Qt::NoFocus);
}
