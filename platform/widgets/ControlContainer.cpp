/*
 * Lays out the children of one widget and feeds its tab list into Qt's focus chain. An event
 * filter on the parent, and on children given to Watch, turns resizes, shows, hides and removals
 * into a call to Realign, which reaches nested containers through ApplyGeometry. Tab list changes
 * take another path: they mark the window dirty, and a queued RebuildTabChain walks the lists of
 * the nested containers. The tab list and the re-entry flag belong to one container, while the
 * dirty flag is a property of the window, shared by the containers in it.
 */
#include "platform/widgets/ControlContainer.h"

#include "platform/widgets/Control.h"

#include <QEvent>
#include <QWidget>

#include <algorithm>

namespace {
const char* const TabChainDirty = "_qlTabChainDirty";
}

// The parent must not be null, which of() checks beforehand. Being its QObject child, the
// container is deleted along with it.
ControlContainer::ControlContainer(QWidget* parent) : QObject(parent), m_parent(parent)
{
    parent->installEventFilter(this);
}

ControlContainer* ControlContainer::of(QWidget* parent, bool create)
{
    if (!parent)
        return nullptr;
    // The search stops at direct children because a nested widget may have its own container,
    // which a recursive search could return instead.
    if (auto* found = parent->findChild<ControlContainer*>(QString(), Qt::FindDirectChildrenOnly))
        return found;
    return create ? new ControlContainer(parent) : nullptr;
}

// May be called again for the same child: the filter ends up installed once.
void ControlContainer::Watch(QWidget* child)
{
    child->removeEventFilter(this);
    child->installEventFilter(this);
}

bool ControlContainer::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_parent) {
        switch (event->type()) {
        case QEvent::Resize:
        case QEvent::Show:
            Realign();
            break;
        case QEvent::ChildRemoved:
            Prune();
            Realign();
            break;
        case QEvent::ChildAdded: {
            // A control moved here from elsewhere; new controls register
            // themselves once they are built.
            auto* child = static_cast<QChildEvent*>(event)->child();
            if (child->isWidgetType() && Role<TWinControl>(child))
                AddToTabList(static_cast<QWidget*>(child));
            break;
        }
        default:
            break;
        }
    } else if (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent) {
        // ShowToParent and HideToParent report a child's own show state even while the parent is
        // hidden. A child that has since moved elsewhere may still carry this filter, hence the
        // parent check.
        auto* child = static_cast<QWidget*>(watched);
        if (child->parentWidget() == m_parent)
            Realign();
    }
    // Events are observed here and never consumed, so the widget still handles them itself.
    return false;
}

void ControlContainer::Prune()
{
    // An entry goes when its widget was destroyed, which nulls the QPointer, or now has another
    // parent.
    m_tabList.removeIf([this](const QPointer<QWidget>& w) { return !w || w->parentWidget() != m_parent; });
}

namespace {

void ApplyGeometry(QWidget* w, const QRect& rect)
{
    // An unchanged rectangle is not set again, but the nested layout below runs either way.
    if (w->geometry() != rect)
        w->setGeometry(rect);
    // A hidden child gets no resize event, so its own aligned children are
    // laid out here.
    if (auto* inner = ControlContainer::of(w, false))
        inner->Realign();
}

} // namespace

void ControlContainer::Realign()
{
    // Moving a child can send events that lead back here. Such a nested call returns at once and
    // is not made up for later. Inner containers have their own flag, so they are not held up.
    if (m_aligning)
        return;
    m_aligning = true;

    QRect area = m_parent->contentsRect();
    if (auto* win = Role<TWinControl>(m_parent))
        area = win->AlignRect();

    QList<TControl*> tops, bottoms, lefts, rights, clients;
    for (QObject* child : m_parent->children()) {
        if (!child->isWidgetType())
            continue;
        auto* w = static_cast<QWidget*>(child);
        auto* control = Role<TControl>(child);
        if (!control || w->isWindow())
            continue;
        if (control->Align() == alNone) {
            // Anchored to the right or bottom: keep the distance to that
            // edge that the control had when it was last placed.
            if (control->m_anchors != DefaultAnchors && control->m_anchorBase.isValid()) {
                // The result is computed from the stored rectangle and parent size, not from the
                // current geometry, so repeated resizes do not add up errors and a width clamped
                // to 0 can grow back. With a base width of 400 and a parent now 460 wide, dx is
                // 60: anchored right only, a left of 300 becomes 360; anchored left and right, a
                // width of 100 becomes 160.
                QRect r = control->m_anchorRect;
                const int dx = m_parent->width() - control->m_anchorBase.width();
                const int dy = m_parent->height() - control->m_anchorBase.height();
                if (control->m_anchors & akRight) {
                    if (control->m_anchors & akLeft)
                        r.setWidth(std::max(0, r.width() + dx));
                    else
                        r.moveLeft(r.left() + dx);
                }
                if (control->m_anchors & akBottom) {
                    if (control->m_anchors & akTop)
                        r.setHeight(std::max(0, r.height() + dy));
                    else
                        r.moveTop(r.top() + dy);
                }
                ApplyGeometry(w, r);
            }
            continue;
        }
        // Hidden aligned controls take up no space. The test comes after the anchor branch, so
        // hidden anchored controls are still moved.
        if (!control->Visible())
            continue;
        switch (control->Align()) {
        case alTop:
            tops << control;
            break;
        case alBottom:
            bottoms << control;
            break;
        case alLeft:
            lefts << control;
            break;
        case alRight:
            rights << control;
            break;
        case alClient:
            clients << control;
            break;
        case alNone:
            break;
        }
    }

    auto bySeq = [](TControl* a, TControl* b) { return a->m_alignSequence < b->m_alignSequence; };
    // Controls nearest the edge are placed first and so stay outermost. Current positions decide,
    // and the align sequence settles ties, for instance between controls that all still sit at 0.
    std::stable_sort(tops.begin(), tops.end(),
        [&](TControl* a, TControl* b) { return a->Top() != b->Top() ? a->Top() < b->Top() : bySeq(a, b); });
    // Compared by the far edge, largest first: of two controls ending at 300 and 280, the one
    // ending at 300 gets the bottom strip.
    std::stable_sort(bottoms.begin(), bottoms.end(), [&](TControl* a, TControl* b) {
        const int ea = a->Top() + a->Height(), eb = b->Top() + b->Height();
        return ea != eb ? ea > eb : bySeq(a, b);
    });
    std::stable_sort(lefts.begin(), lefts.end(), [&](TControl* a, TControl* b) {
        return a->Left() != b->Left() ? a->Left() < b->Left() : bySeq(a, b);
    });
    std::stable_sort(rights.begin(), rights.end(), [&](TControl* a, TControl* b) {
        const int ea = a->Left() + a->Width(), eb = b->Left() + b->Width();
        return ea != eb ? ea > eb : bySeq(a, b);
    });

    // right and bottom lie one past the last pixel, unlike QRect::right() and bottom(), so plain
    // differences give sizes. Each placed control shrinks what is left for the next.
    int left = area.x(), top = area.y(), right = area.x() + area.width(), bottom = area.y() + area.height();
    for (TControl* c : tops) {
        const int h = c->Height();
        ApplyGeometry(c->widget(), QRect(left, top, std::max(0, right - left), h));
        top += h;
    }
    for (TControl* c : bottoms) {
        const int h = c->Height();
        ApplyGeometry(c->widget(), QRect(left, bottom - h, std::max(0, right - left), h));
        bottom -= h;
    }
    for (TControl* c : lefts) {
        const int w = c->Width();
        ApplyGeometry(c->widget(), QRect(left, top, w, std::max(0, bottom - top)));
        left += w;
    }
    for (TControl* c : rights) {
        const int w = c->Width();
        ApplyGeometry(c->widget(), QRect(right - w, top, w, std::max(0, bottom - top)));
        right -= w;
    }
    // Client controls all get the same remaining rectangle. In a 200 x 100 area at 0,0 with a top
    // control 20 high, a bottom one 10 high and a left one 50 wide, that is 150 x 70 at 50,20.
    for (TControl* c : clients)
        ApplyGeometry(c->widget(), QRect(left, top, std::max(0, right - left), std::max(0, bottom - top)));

    m_aligning = false;
}

QList<QWidget*> ControlContainer::TabList()
{
    // Pruning first means callers get non-null pointers to widgets that still belong to this
    // parent.
    Prune();
    QList<QWidget*> result;
    for (const auto& w : m_tabList)
        result << w.data();
    return result;
}

int ControlContainer::TabIndexOf(QWidget* control)
{
    // Gives -1 for a widget that is not in the list.
    return TabList().indexOf(control);
}

void ControlContainer::AddToTabList(QWidget* control)
{
    Prune();
    // A control already listed keeps its place, so registering it twice does no harm.
    if (!m_tabList.contains(control))
        m_tabList.append(control);
    MarkTabChainDirty(m_parent);
}

void ControlContainer::RemoveFromTabList(QWidget* control)
{
    m_tabList.removeAll(control);
    MarkTabChainDirty(m_parent);
}

void ControlContainer::MoveInTabList(QWidget* control, int index)
{
    Prune();
    const int from = m_tabList.indexOf(control);
    // An unlisted control or a negative index changes nothing, while an index past the end means
    // the last place: 9 in a list of three becomes 2.
    if (from < 0 || index < 0)
        return;
    index = std::min<int>(index, m_tabList.size() - 1);
    if (from != index)
        m_tabList.move(from, index);
    MarkTabChainDirty(m_parent);
}

void ControlContainer::MarkTabChainDirty(QWidget* anyWidget)
{
    QWidget* window = anyWidget->window();
    // A set flag means a rebuild is already queued, so a burst of changes costs one rebuild.
    if (window->property(TabChainDirty).toBool())
        return;
    window->setProperty(TabChainDirty, true);
    // The window is the context object, so Qt drops the queued call if the window is destroyed
    // first.
    QMetaObject::invokeMethod(
        window, [window] { RebuildTabChain(window); }, Qt::QueuedConnection);
}

namespace {

void CollectTabChain(QWidget* container, QList<QWidget*>& chain)
{
    auto* state = ControlContainer::of(container, false);
    if (!state)
        return;
    for (QWidget* child : state->TabList()) {
        // A child that is a window of its own is left out together with its subtree.
        if (child->isWindow())
            continue;
        // A container comes before its contents. One that takes no focus is skipped itself, but
        // its children are still collected.
        if (child->focusPolicy() != Qt::NoFocus)
            chain << child;
        CollectTabChain(child, chain);
    }
}

} // namespace

void ControlContainer::RebuildTabChain(QWidget* window)
{
    // When a direct call has already done the rebuild, the queued one finds the flag cleared and
    // stops here.
    if (!window->property(TabChainDirty).toBool())
        return;
    window->setProperty(TabChainDirty, false);
    QList<QWidget*> chain;
    CollectTabChain(window, chain);
    // Neighbours are linked in pairs: A, B, C gives A to B, then B to C. With fewer than two
    // entries nothing is set.
    for (int i = 0; i + 1 < chain.size(); ++i)
        QWidget::setTabOrder(chain[i], chain[i + 1]);
}
