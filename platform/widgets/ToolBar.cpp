/*
 * Places tool buttons in a row and keeps each one's look in step with its bar and its linked
 * action. A button registers with its bar on construction, and later changes to its caption, image
 * or style go through Refresh, which updates the Qt button and then asks the bar for a Relayout.
 * The bar also lays out again on its own resize and when a button is shown, hidden or removed.
 * Action changes arrive in ActionChanged, which compares them with the values last seen so that a
 * button's own settings survive.
 */
#include "platform/widgets/ToolBar.h"

#include "platform/widgets/Action.h"
#include "platform/widgets/Application.h"
#include "platform/widgets/ImageList.h"

#include <QEvent>
#include <QPainter>

TToolBar::TToolBar(QWidget* owner) : QWidget(owner), TWinControl(this)
{
    SetTabFocusPolicy(Qt::NoFocus);
}

void TToolBar::SetButtonWidth(int value)
{
    m_buttonWidth = value;
    Relayout();
}

void TToolBar::SetButtonHeight(int value)
{
    m_buttonHeight = value;
    Relayout();
}

void TToolBar::SetFlat(bool value)
{
    m_flat = value;
    for (TToolButton* button : Buttons())
        button->setAutoRaise(value);
}

void TToolBar::SetShowCaptions(bool value)
{
    m_showCaptions = value;
    for (TToolButton* button : Buttons())
        button->Refresh();
    Relayout();
}

void TToolBar::SetAutoSize(bool value)
{
    m_autoSize = value;
    Relayout();
}

void TToolBar::SetEdgeBorders(TEdgeBorders value)
{
    m_edgeBorders = value;
    Relayout();
    // A changed border need not move or resize anything, so the repaint is requested explicitly.
    update();
}

TImageList* TToolBar::Images() const
{
    return m_images;
}

void TToolBar::SetImages(TImageList* images)
{
    m_images = images;
    // No separate Relayout is needed, since each button's Refresh ends with one.
    for (TToolButton* button : Buttons())
        button->Refresh();
}

QList<TToolButton*> TToolBar::Buttons() const
{
    QList<TToolButton*> result;
    for (const auto& button : m_buttons) {
        // The guarded pointer turns null when a button is deleted, and a button moved to another
        // parent stays in the list but no longer counts.
        if (button && button->parentWidget() == this)
            result << button.data();
    }
    return result;
}

void TToolBar::AddButton(TToolButton* button)
{
    // Drops the entries of deleted buttons, so the list does not grow as buttons come and go.
    m_buttons.removeAll(nullptr);
    if (!m_buttons.contains(button))
        m_buttons.append(button);
    button->setAutoRaise(m_flat);
    button->installEventFilter(this);
    Relayout();
}

bool TToolBar::eventFilter(QObject* watched, QEvent* event)
{
    // These events report a button's own visibility change within its parent, so the row closes or
    // opens the gap.
    if (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent)
        Relayout();
    return QWidget::eventFilter(watched, event);
}

bool TToolBar::event(QEvent* event)
{
    if (event->type() == QEvent::ChildRemoved || event->type() == QEvent::Resize)
        Relayout();
    return QWidget::event(event);
}

void TToolBar::Relayout()
{
    // SetHeight below can raise a Resize event, which calls Relayout again through event(); the
    // flag stops that recursion.
    if (m_relayouting)
        return;
    m_relayouting = true;
    const int top = (m_edgeBorders & ebTop) ? 1 : 0;
    const int bottom = (m_edgeBorders & ebBottom) ? 1 : 0;
    // Each edge drawn takes one pixel, so the buttons start beside the line and not on it.
    int x = (m_edgeBorders & ebLeft) ? 1 : 0;
    for (TToolButton* button : Buttons()) {
        if (!button->Visible())
            continue;
        int w = button->Width();
        // Separators and dividers keep the width they have, which SetStyle sets to 8.
        if (button->Style() != tbsSeparator && button->Style() != tbsDivider) {
            w = m_buttonWidth;
            if (m_showCaptions)
                w = std::max(w, button->fontMetrics().horizontalAdvance(button->text()) + 8);
        }
        // With the default width of 23 and both left and top edges, the buttons go to x = 1, 24,
        // 47 at y = 1. With captions shown, a 30 pixel text widens its button to 38, while a 10
        // pixel text needs 18 and stays at 23.
        button->setGeometry(x, top, w, m_buttonHeight);
        x += w;
    }
    // A bar aligned left, right or client keeps its height. Otherwise the default button height of
    // 22 with only the top edge gives 23.
    if (m_autoSize && Align() != alLeft && Align() != alRight && Align() != alClient) {
        const int h = m_buttonHeight + top + bottom;
        if (height() != h)
            SetHeight(h);
    }
    m_relayouting = false;
}

void TToolBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::Dark));
    if (m_edgeBorders & ebTop)
        painter.drawLine(0, 0, width() - 1, 0);
    if (m_edgeBorders & ebBottom)
        painter.drawLine(0, height() - 1, width() - 1, height() - 1);
    if (m_edgeBorders & ebLeft)
        painter.drawLine(0, 0, 0, height() - 1);
    if (m_edgeBorders & ebRight)
        painter.drawLine(width() - 1, 0, width() - 1, height() - 1);
}

TToolButton::TToolButton(QWidget* owner) : QToolButton(owner), TGraphicControl(this)
{
    connect(this, &QToolButton::clicked, this, [this] { Application()->Guarded([this] { Click(); }); });
    // Registering needs the parent that the base constructor has already set; without a bar as
    // parent the button simply stands alone.
    if (TToolBar* bar = ToolBar())
        bar->AddButton(this);
    Refresh();
}

TToolBar* TToolButton::ToolBar() const
{
    return qobject_cast<TToolBar*>(parentWidget());
}

void TToolButton::SetCaption(const QString& value)
{
    m_caption = value;
    Refresh();
}

void TToolButton::SetImageIndex(int value)
{
    m_imageIndex = value;
    Refresh();
}

void TToolButton::SetStyle(TToolButtonStyle value)
{
    m_style = value;
    if (value == tbsSeparator || value == tbsDivider) {
        // A disabled button emits no clicked signal, so a separator never reaches Click through
        // the mouse.
        setEnabled(false);
        SetWidth(8);
    }
    Refresh();
}

TAction* TToolButton::Action() const
{
    return m_action;
}

void TToolButton::SetAction(TAction* action)
{
    // Cuts the link to the previous action first, or its changes would still call ActionChanged.
    // Passing null then leaves the caption, image and states as they were.
    QObject::disconnect(m_actionConnection);
    m_action = action;
    if (!action)
        return;
    m_caption = action->Caption();
    m_imageIndex = action->ImageIndex();
    setToolTip(action->Hint());
    setEnabled(action->Enabled());
    setVisible(action->Visible());
    // Records the action's values as the baseline against which ActionChanged tells a followed
    // value from one set on the button.
    m_seen = { m_caption, action->Hint(), m_imageIndex, action->Enabled(), action->Visible() };
    m_actionConnection = connect(action, &QAction::changed, this, &TToolButton::ActionChanged);
    Refresh();
}

namespace {
// Takes the action's new value when the button still had its old one.
template<typename T, typename Get, typename Set> void Follow(T& seen, const T& now, Get own, Set set)
{
    if (now == seen)
        return;
    // If the action's caption was "Save" and the button was renamed "Store", a change to "Save as"
    // leaves "Store" in place. Had the button still said "Save", it would take the new text.
    if (own() == seen)
        set(now);
    // Moves on even when the button did not follow, so the next comparison uses the action's
    // latest value.
    seen = now;
}
} // namespace

void TToolButton::ActionChanged()
{
    if (!m_action)
        return;
    TAction* a = m_action;
    // The caption and image setters here write the fields directly, so the single Refresh at the
    // end shows both with one update.
    Follow(
        m_seen.caption, a->Caption(), [this] { return m_caption; },
        [this](const QString& v) { m_caption = v; });
    Follow(
        m_seen.hint, a->Hint(), [this] { return toolTip(); }, [this](const QString& v) { setToolTip(v); });
    Follow(
        m_seen.imageIndex, a->ImageIndex(), [this] { return m_imageIndex; },
        [this](int v) { m_imageIndex = v; });
    Follow(
        m_seen.enabled, a->Enabled(), [this] { return Enabled(); }, [this](bool v) { setEnabled(v); });
    Follow(
        m_seen.visible, a->Visible(), [this] { return Visible(); }, [this](bool v) { setVisible(v); });
    Refresh();
}

void TToolButton::Click()
{
    // An own handler replaces the action's execution; it does not run in addition to it.
    if (OnClick.assigned())
        OnClick(this);
    else if (m_action)
        m_action->Execute();
}

void TToolButton::Refresh()
{
    const bool separator = m_style == tbsSeparator || m_style == tbsDivider;
    TToolBar* bar = ToolBar();
    setText(separator ? QString() : m_caption);
    QIcon icon;
    if (!separator && bar && bar->Images())
        icon = bar->Images()->Icon(m_imageIndex);
    setIcon(icon);
    if (bar && bar->Images())
        setIconSize(QSize(bar->Images()->Width(), bar->Images()->Height()));
    const bool captions = !bar || bar->ShowCaptions();
    // Icon-only applies just to a bar with captions off. A button outside a bar has no image list,
    // so it shows text only.
    setToolButtonStyle(!captions ? Qt::ToolButtonIconOnly
            : icon.isNull()      ? Qt::ToolButtonTextOnly
                                 : Qt::ToolButtonTextUnderIcon);
    // Comes last because the width of a captioned button is measured from the text set above.
    if (bar)
        bar->Relayout();
}
