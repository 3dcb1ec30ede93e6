#pragma once

#include "platform/widgets/Control.h"

#include <QPointer>
#include <QTreeWidget>

#include <functional>

class TImageList;
class TTreeView;

// A node of a tree view. A view may make its nodes of a class derived from
// this one (SetNodeClass), so that every node carries the fields of that class.
class TTreeNode : public QTreeWidgetItem
{
public:
    TTreeNode();

    QString Text() const { return text(0); }
    void SetText(const QString& value) { setText(0, value); }
    int ImageIndex() const { return m_imageIndex; }
    void SetImageIndex(int value);
    int SelectedIndex() const { return m_selectedIndex; }
    void SetSelectedIndex(int value);
    void* Data() const { return m_data; }
    void SetData(void* value) { m_data = value; }

    TTreeNode* Parent() const { return static_cast<TTreeNode*>(parent()); }
    int Count() const { return childCount(); }
    TTreeNode* Item(int index) const { return static_cast<TTreeNode*>(child(index)); }
    int Index() const;
    int Level() const;
    bool HasChildren() const { return childCount() > 0; }
    bool Expanded() const { return isExpanded(); }
    void Expand(bool recurse);
    void Collapse(bool recurse);
    bool Selected() const;
    TTreeView* TreeView() const;

    // Shows the image that fits the node's selection state.
    void RefreshImage();

private:
    int m_imageIndex = -1;
    int m_selectedIndex = -1;
    void* m_data = nullptr;
};

// The nodes of a tree view, in tree order.
class TTreeNodes
{
public:
    explicit TTreeNodes(TTreeView* view) : m_view(view) { }

    // A new last top-level node (Add appends after the sibling's level,
    // AddChild as the last child of parent, or top-level without one).
    TTreeNode* Add(TTreeNode* sibling, const QString& text);
    TTreeNode* AddChild(TTreeNode* parent, const QString& text);
    void Clear();
    void Delete(TTreeNode* node);
    // All nodes, at every level, in the order the tree shows them.
    QList<TTreeNode*> All() const;
    int Count() const { return int(All().size()); }
    TTreeNode* Item(int index) const { return All().value(index); }
    TTreeNode* GetFirstNode() const;
    void BeginUpdate();
    void EndUpdate();

private:
    TTreeView* m_view;
    int m_updates = 0;
};

// A tree view. OnChanging may refuse a new selection and OnCollapsing a
// collapse; OnChange follows a selection that went through, whether the user
// or code made it. Deleting the selected node raises neither.
class TTreeView : public QTreeWidget, public TWinControl
{
    Q_OBJECT
    QL_WINCONTROL_PROPERTIES
    QL_COLOR_PROPERTIES
    Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE SetReadOnly)
    Q_PROPERTY(int Indent READ Indent WRITE SetIndent)
    Q_PROPERTY(bool ShowRoot READ ShowRoot WRITE SetShowRoot)
    Q_PROPERTY(bool ShowLines READ ShowLines WRITE SetShowLines)
public:
    explicit TTreeView(QWidget* owner = nullptr);

    TTreeNodes& Items() { return m_items; }
    TTreeNode* Selected() const;
    void SetSelected(TTreeNode* node);
    TImageList* Images() const;
    void SetImages(TImageList* images);
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool value);
    int Indent() const { return indentation(); }
    void SetIndent(int value) { setIndentation(value); }
    bool ShowRoot() const { return rootIsDecorated(); }
    void SetShowRoot(bool value) { setRootIsDecorated(value); }
    bool ShowLines() const { return m_showLines; }
    void SetShowLines(bool value) { m_showLines = value; }
    void FullExpand() { expandAll(); }
    // True while the view is being destroyed.
    bool Destroying() const { return m_destroying; }

    // The class of the nodes the view makes.
    using NodeFactory = std::function<TTreeNode*()>;
    void SetNodeClass(NodeFactory factory) { m_nodeFactory = std::move(factory); }
    TTreeNode* CreateNode() const { return m_nodeFactory ? m_nodeFactory() : new TTreeNode(); }

    using TTVChangingEvent = Event<void(QObject* Sender, TTreeNode* Node, bool& AllowChange)>;
    using TTVChangedEvent = Event<void(QObject* Sender, TTreeNode* Node)>;
    using TTVCollapsingEvent = Event<void(QObject* Sender, TTreeNode* Node, bool& AllowCollapse)>;
    TTVChangingEvent OnChanging;
    TTVChangedEvent OnChange;
    TTVCollapsingEvent OnCollapsing;

    ~TTreeView() override;

protected:
    QPalette::ColorRole ColorRole() const override { return QPalette::Base; }

private:
    void CurrentChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous);
    void Collapsed(QTreeWidgetItem* item);

    TTreeNodes m_items;
    NodeFactory m_nodeFactory;
    QPointer<TImageList> m_images;
    bool m_readOnly = false;
    bool m_showLines = true;
    bool m_reverting = false;
    bool m_destroying = false;
};
