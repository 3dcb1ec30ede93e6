/*
 * Adds typed nodes, state-dependent images and refusable selection and collapse to Qt's tree
 * widget. TTreeNodes creates nodes through the view's factory and inserts them, and a node finds
 * its images through the view that holds it. Qt reports a selection or collapse after it has
 * happened, so the view then asks the handler and, on refusal, undoes the change with m_reverting
 * set to silence the nested signals. Items are cast to TTreeNode unchecked, so whatever goes into
 * the tree must be a TTreeNode.
 */
#include "platform/widgets/TreeView.h"

#include "platform/widgets/Application.h"
#include "platform/widgets/ImageList.h"

#include <QHeaderView>

TTreeNode::TTreeNode() = default;

void TTreeNode::SetImageIndex(int value)
{
    m_imageIndex = value;
    RefreshImage();
}

void TTreeNode::SetSelectedIndex(int value)
{
    m_selectedIndex = value;
    RefreshImage();
}

int TTreeNode::Index() const
{
    // A top-level node has no parent item and is looked up in the widget instead; a node in no
    // tree gives -1.
    if (parent())
        return parent()->indexOfChild(const_cast<TTreeNode*>(this));
    return treeWidget() ? treeWidget()->indexOfTopLevelItem(const_cast<TTreeNode*>(this)) : -1;
}

int TTreeNode::Level() const
{
    int level = 0;
    for (const QTreeWidgetItem* p = parent(); p; p = p->parent())
        ++level;
    return level;
}

void TTreeNode::Expand(bool recurse)
{
    setExpanded(true);
    if (recurse) {
        for (int i = 0; i < Count(); ++i)
            Item(i)->Expand(true);
    }
}

void TTreeNode::Collapse(bool recurse)
{
    setExpanded(false);
    if (recurse) {
        for (int i = 0; i < Count(); ++i)
            Item(i)->Collapse(true);
    }
}

bool TTreeNode::Selected() const
{
    return treeWidget() && treeWidget()->currentItem() == this;
}

TTreeView* TTreeNode::TreeView() const
{
    return qobject_cast<TTreeView*>(treeWidget());
}

void TTreeNode::RefreshImage()
{
    TTreeView* view = TreeView();
    if (!view || !view->Images())
        return;
    // A selected index of -1 means no separate picture, so the node keeps its normal image while
    // selected.
    const int index = Selected() && m_selectedIndex >= 0 ? m_selectedIndex : m_imageIndex;
    setIcon(0, view->Images()->Icon(index));
}

TTreeNode* TTreeNodes::Add(TTreeNode* sibling, const QString& text)
{
    // The sibling only selects the level: the new node goes last among that parent's children, not
    // directly behind the sibling. A null or top-level sibling gives a top-level node.
    return AddChild(sibling ? sibling->Parent() : nullptr, text);
}

TTreeNode* TTreeNodes::AddChild(TTreeNode* parent, const QString& text)
{
    TTreeNode* node = m_view->CreateNode();
    node->SetText(text);
    if (parent)
        parent->addChild(node);
    else
        m_view->addTopLevelItem(node);
    // Has to follow the insertion, because until then the node has no view and RefreshImage
    // returns without an icon.
    node->RefreshImage();
    return node;
}

void TTreeNodes::Clear()
{
    m_view->clear();
}

void TTreeNodes::Delete(TTreeNode* node)
{
    // Qt's item destructor takes the node out of the tree and deletes its children too, so
    // pointers to any of them become invalid.
    delete node;
}

QList<TTreeNode*> TTreeNodes::All() const
{
    QList<TTreeNode*> result;
    for (QTreeWidgetItemIterator it(m_view); *it; ++it)
        result << static_cast<TTreeNode*>(*it);
    return result;
}

TTreeNode* TTreeNodes::GetFirstNode() const
{
    return static_cast<TTreeNode*>(m_view->topLevelItem(0));
}

void TTreeNodes::BeginUpdate()
{
    // Calls may nest: only the outermost BeginUpdate stops painting, and only its matching
    // EndUpdate resumes it.
    if (m_updates++ == 0)
        m_view->setUpdatesEnabled(false);
}

void TTreeNodes::EndUpdate()
{
    // A surplus EndUpdate is ignored, which keeps the counter from going negative and upsetting
    // the next pair.
    if (m_updates > 0 && --m_updates == 0)
        m_view->setUpdatesEnabled(true);
}

TTreeView::TTreeView(QWidget* owner) : QTreeWidget(owner), TWinControl(this), m_items(this)
{
    setHeaderHidden(true);
    setColumnCount(1);
    connect(this, &QTreeWidget::currentItemChanged, this,
        [this](QTreeWidgetItem* current, QTreeWidgetItem* previous) {
            Application()->Guarded([&] { CurrentChanged(current, previous); });
        });
    connect(this, &QTreeWidget::itemCollapsed, this, &TTreeView::Collapsed);
}

TTreeView::~TTreeView()
{
    m_destroying = true;
    // The base class still tears down its items after this object's members are gone, so its
    // signals must no longer reach the handlers here.
    disconnect(this, nullptr, this, nullptr);
}

TTreeNode* TTreeView::Selected() const
{
    return static_cast<TTreeNode*>(currentItem());
}

void TTreeView::SetSelected(TTreeNode* node)
{
    setCurrentItem(node);
}

TImageList* TTreeView::Images() const
{
    return m_images;
}

void TTreeView::SetImages(TImageList* images)
{
    m_images = images;
    for (TTreeNode* node : m_items.All())
        node->RefreshImage();
}

void TTreeView::SetReadOnly(bool value)
{
    m_readOnly = value;
    setEditTriggers(value ? NoEditTriggers : (DoubleClicked | EditKeyPressed));
}

void TTreeView::CurrentChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous)
{
    // No node left selected (the nodes were deleted): nothing to ask or tell.
    if (m_reverting || !current)
        return;
    auto* node = static_cast<TTreeNode*>(current);
    bool allow = true;
    if (OnChanging.assigned())
        OnChanging(this, node, allow);
    if (!allow) {
        // Refused: the selection goes back where it was, without events.
        m_reverting = true;
        // This emits currentItemChanged again, and m_reverting makes that nested call return at
        // once. If nothing was selected before, previous is null and the selection is cleared.
        setCurrentItem(previous);
        m_reverting = false;
        return;
    }
    // The current item has already moved, so the old node now counts as unselected and returns to
    // its normal image. Both images are updated before OnChange runs.
    if (auto* old = static_cast<TTreeNode*>(previous))
        old->RefreshImage();
    if (node)
        node->RefreshImage();
    if (OnChange.assigned())
        OnChange(this, node);
}

void TTreeView::Collapsed(QTreeWidgetItem* item)
{
    if (m_reverting)
        return;
    bool allow = true;
    if (OnCollapsing.assigned())
        OnCollapsing(this, static_cast<TTreeNode*>(item), allow);
    if (!allow) {
        m_reverting = true;
        // The node is already collapsed when the signal arrives, so refusing means opening it
        // again.
        item->setExpanded(true);
        m_reverting = false;
    }
}
