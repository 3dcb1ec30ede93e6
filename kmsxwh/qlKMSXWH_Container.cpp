/*
 * Runs a window in which a category box, a hidden tree and a tool bar steer a record list. Showing
 * the form restores the saved category and then rebuilds the tree; selecting the list node makes
 * its frame, loads it and links the tool bar to the frame's actions. The frame calls back for its
 * parameters, for the state of its record actions and for the rows an action may touch, and those
 * row and state answers start from CurrentFrame, the frame of the selected node. The status bar
 * follows the frame's load, find and data signals.
 */
#include "kmsxwh/qlKMSXWH_Container.h"

#include "framework/ListLoad.h"

#include "framework/Base_ListFrame.h"
#include "framework/ListLayout.h"
#include "framework/ToolImages.h"
#include "kmsxwh/KmsxwhMethods.h"
#include "kmsxwh/qlKMSXWH_List.h"
#include "module/host/Dllinterface.h"
#include "module/host/Qlctrls.h"
#include "module/host/Qlobjutils.h"
#include "module/host/Qlstrutils.h"
#include "platform/core/data/TADODataSet.h"
#include "platform/core/data/TDataSource.h"
#include "platform/widgets/Action.h"
#include "platform/widgets/Application.h"
#include "platform/widgets/ImageList.h"
#include "platform/widgets/Label.h"
#include "platform/widgets/MenuItem.h"
#include "platform/widgets/Panel.h"
#include "platform/widgets/PopupMenu.h"
#include "platform/widgets/SpeedButton.h"
#include "platform/widgets/ToolBar.h"
#include "platform/widgets/grid/DBGridEh.h"

#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QTimer>

#include <exception>

namespace {

const QString kEmpty = QStringLiteral("列表为空");
const QString kOneRowOnly = QStringLiteral("请只勾选一条记录");

// Bits of the grant value, tested with a mask: 3 allows both, 1 allows adding and editing but not
// deleting.
constexpr int kGrantEdit = 1;
constexpr int kGrantDelete = 2;
// How long a confirmation stays before it fades, and how long the fade takes.
constexpr int kConfirmationMs = 4000;
constexpr int kFadeMs = 600;

// The navigator's pictures, 20 x 20: 1 folder, 2 list, 3 chosen list (0 is
// not used by the nodes).
void LoadNavigatorImages(TImageList* images)
{
    auto picture = [](auto draw) {
        QPixmap pixmap(20, 20);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        draw(painter);
        return pixmap;
    };
    auto sheet = [](QPainter& p, const QColor& paper, const QColor& lines) {
        p.setPen(QPen(QColor(90, 90, 90), 1));
        p.setBrush(paper);
        // The half coordinates centre the one-pixel pen on whole pixels, which keeps the border
        // sharp under antialiasing. The loop below draws three text lines, at y = 6, 10 and 14.
        p.drawRect(QRectF(3.5, 2.5, 13, 15));
        p.setPen(QPen(lines, 1.5));
        for (int y = 6; y <= 14; y += 4)
            p.drawLine(QPointF(6, y), QPointF(14, y));
    };
    // Takes up index 0, so that the folder and the two sheets get the indexes 1 to 3 that
    // FindOrAddFolder and AddListNode set on their nodes. The order of these Add calls is
    // therefore fixed.
    images->Add(picture([](QPainter& p) {
        p.setPen(QPen(QColor(120, 120, 120), 1));
        p.setBrush(QColor(235, 235, 235));
        p.drawEllipse(QRectF(5.5, 5.5, 9, 9));
    }));
    images->Add(picture([](QPainter& p) {
        QPainterPath folder;
        folder.moveTo(2.5, 5.5);
        folder.lineTo(8, 5.5);
        folder.lineTo(9.5, 7.5);
        folder.lineTo(17.5, 7.5);
        folder.lineTo(17.5, 16.5);
        folder.lineTo(2.5, 16.5);
        folder.closeSubpath();
        p.setPen(QPen(QColor(160, 120, 20), 1));
        p.setBrush(QColor(250, 205, 90));
        p.drawPath(folder);
    }));
    images->Add(picture([&](QPainter& p) { sheet(p, Qt::white, QColor(70, 110, 180)); }));
    images->Add(picture([&](QPainter& p) { sheet(p, QColor(255, 245, 200), QColor(200, 60, 40)); }));
}

} // namespace

TFrmKMSXWH_Container::TFrmKMSXWH_Container(QWidget* owner) : TForm(owner)
{
    // The form.
    setObjectName(QStringLiteral("FrmKMSXWH_Container"));
    SetBounds(243, 180, 1044, 529);
    SetCaption(QStringLiteral("FrmKMSXWH_Container"));
    SetColor(clBtnFace());
    setFont(MakeFont(QStringLiteral("宋体"), -13));

    auto name = [](QObject* component, const char* componentName) {
        component->setObjectName(QLatin1String(componentName));
    };

    ImageList = new TImageList(this);
    name(ImageList, "ImageList");
    ImageList->SetWidth(36);
    ImageList->SetHeight(34);
    LoadToolImages(ImageList);
    ilTreeView = new TImageList(this);
    name(ilTreeView, "ilTreeView");
    // The size has to agree with the 20 x 20 pixmaps that LoadNavigatorImages draws.
    ilTreeView->SetWidth(20);
    ilTreeView->SetHeight(20);
    LoadNavigatorImages(ilTreeView);

    ToolBar1 = new TToolBar(this);
    name(ToolBar1, "ToolBar1");
    ToolBar1->SetAlign(alTop);
    ToolBar1->SetButtonHeight(54);
    ToolBar1->SetButtonWidth(43);
    ToolBar1->SetEdgeBorders(ebBottom);
    ToolBar1->SetFlat(true);
    ToolBar1->SetImages(ImageList);
    ToolBar1->SetShowCaptions(true);
    ToolBar1->SetAutoSize(true);
    // The buttons, left to right.
    auto button = [&](const char* componentName, const QString& caption, int imageIndex) {
        auto* b = new TToolButton(ToolBar1);
        name(b, componentName);
        b->SetCaption(caption);
        b->SetImageIndex(imageIndex);
        return b;
    };
    auto separator = [&](const char* componentName) {
        auto* b = new TToolButton(ToolBar1);
        name(b, componentName);
        b->SetStyle(tbsSeparator);
        b->SetWidth(8);
        return b;
    };
    // The buttons get no click handler of their own: tvYwlbChange links them to the actions of the
    // list frame it brings to the front.
    BtnOpen = button("BtnOpen", QStringLiteral("查看"), 17);
    btn1 = separator("btn1");
    btnAdd = button("btnAdd", QStringLiteral("新建"), 15);
    btnEdit = button("btnEdit", QStringLiteral("编辑"), 8);
    btnDel = button("btnDel", QStringLiteral("删除"), 0);
    btn2 = separator("btn2");
    btnRefresh = button("btnRefresh", QStringLiteral("刷新"), 20);
    btn3 = separator("btn3");
    btnClose = button("btnClose", QStringLiteral("关闭"), 3);

    Panel2 = new TPanel(this);
    name(Panel2, "Panel2");
    Panel2->SetAlign(alTop);
    Panel2->SetHeight(42);
    Panel2->SetBevelOuter(bvNone);
    lbl2 = new TLabel(Panel2);
    name(lbl2, "lbl2");
    lbl2->SetCaption(QStringLiteral("业务类别"));
    lbl2->SetLeft(16);
    lbl2->SetTop(11);
    lbl2->SetLayout(tlCenter);
    cbbYwlb = new TqlComboBoxValue(Panel2);
    name(cbbYwlb, "cbbYwlb");
    cbbYwlb->SetLeft(72);
    cbbYwlb->SetTop(8);
    cbbYwlb->SetWidth(241);
    cbbYwlb->SetStyle(csDropDownList);
    cbbYwlb->SetDropDownCount(16);
    cbbYwlb->OnChange = TNotifyEvent::of<&TFrmKMSXWH_Container::cbbYwlbChange>(this);

    Panel1 = new TPanel(this);
    name(Panel1, "Panel1");
    Panel1->SetAlign(alLeft);
    Panel1->SetWidth(194);
    Panel1->SetBevelOuter(bvNone);
    Panel1->SetCaption(QStringLiteral("导航栏"));
    Panel3 = new TPanel(Panel1);
    name(Panel3, "Panel3");
    Panel3->SetAlign(alTop);
    Panel3->SetHeight(35);
    Panel3->SetBevelOuter(bvNone);
    Label1 = new TLabel(Panel3);
    name(Label1, "Label1");
    Label1->SetCaption(QStringLiteral("【科目筛选维护列表】"));
    Label1->SetLeft(15);
    Label1->SetTop(14);
    Label1->SetAnchors(akLeft | akBottom);
    tvYwlb = new TTreeView(Panel1);
    name(tvYwlb, "tvYwlb");
    // Makes each node of this tree a TYwlbNode. The static casts in the tree handlers, in
    // CurrentFrame and in RebuildNavigator rely on it, as they do not check the type.
    tvYwlb->SetNodeClass([] { return new TYwlbNode(); });
    tvYwlb->SetAlign(alClient);
    tvYwlb->SetImages(ilTreeView);
    tvYwlb->SetIndent(23);
    tvYwlb->SetReadOnly(true);
    tvYwlb->SetShowRoot(false);
    tvYwlb->OnChanging = TTreeView::TTVChangingEvent::of<&TFrmKMSXWH_Container::tvYwlbChanging>(this);
    tvYwlb->OnChange = TTreeView::TTVChangedEvent::of<&TFrmKMSXWH_Container::tvYwlbChange>(this);
    tvYwlb->OnCollapsing = TTreeView::TTVCollapsingEvent::of<&TFrmKMSXWH_Container::tvYwlbCollapsing>(this);

    StatusBar1 = new TPanel(this);
    name(StatusBar1, "StatusBar1");
    StatusBar1->SetAlign(alBottom);
    StatusBar1->SetHeight(22);
    StatusBar1->SetBevelOuter(bvNone);
    lblStatus = new TLabel(StatusBar1);
    name(lblStatus, "lblStatus");
    lblStatus->SetLeft(8);
    lblStatus->SetTop(4);
    // The label takes ownership of the effect. The timer's handler below animates this same
    // object, and ShowConfirmation sets its opacity back.
    auto* fading = new QGraphicsOpacityEffect(lblStatus);
    lblStatus->setGraphicsEffect(fading);
    lblCount = new TLabel(StatusBar1);
    name(lblCount, "lblCount");
    lblCount->SetAlignment(taRightJustify);
    lblCount->SetTop(4);
    lblCount->SetAnchors(akTop | akRight);
    btnShowAll = new TSpeedButton(StatusBar1);
    name(btnShowAll, "btnShowAll");
    btnShowAll->SetCaption(QStringLiteral("显示全部"));
    btnShowAll->SetHint(QStringLiteral("显示全部记录 (Esc)"));
    btnShowAll->SetBounds(0, 1, 64, 20);
    btnShowAll->SetVisible(false);
    btnShowAll->OnClick = TNotifyEvent::of<&TFrmKMSXWH_Container::btnShowAllClick>(this);
    btnStopLoad = new TSpeedButton(StatusBar1);
    name(btnStopLoad, "btnStopLoad");
    btnStopLoad->SetCaption(QStringLiteral("停止"));
    btnStopLoad->SetHint(QStringLiteral("停止载入，只留已载入的记录 (Esc)"));
    btnStopLoad->SetBounds(0, 1, 48, 20);
    btnStopLoad->SetVisible(false);
    btnStopLoad->OnClick = TNotifyEvent::of<&TFrmKMSXWH_Container::btnStopLoadClick>(this);
    FStatusFade = new QTimer(this);
    FStatusFade->setSingleShot(true);
    // Runs once the confirmation has stood for its time. No start value is given, so the fade
    // begins at the opacity the label has at that moment. The caption is emptied only at the end,
    // when it can no longer be seen, and the animation then deletes itself, as each fade makes a
    // new one.
    connect(FStatusFade, &QTimer::timeout, this, [this, fading] {
        auto* fade = new QPropertyAnimation(fading, "opacity", this);
        fade->setDuration(kFadeMs);
        fade->setEndValue(0.0);
        connect(fade, &QPropertyAnimation::finished, lblStatus, [this] { lblStatus->SetCaption(QString()); });
        fade->start(QAbstractAnimation::DeleteWhenStopped);
    });

    // Reading the rights and filling the category box wait for FormCreate. Until OnCreate is
    // raised the box is empty and FGrant is 0, which allows nothing.
    OnCreate = TNotifyEvent::of<&TFrmKMSXWH_Container::FormCreate>(this);
    OnShow = TNotifyEvent::of<&TFrmKMSXWH_Container::FormShow>(this);
}

void TFrmKMSXWH_Container::UpdateRecordCount()
{
    const TBaseListFrame* frame = CurrentFrame();
    const TADODataSet* dataSet = frame ? frame->dsData->DataSet() : nullptr;
    // A missing or closed data set counts as 0 rows, so the caption can be set before the first
    // load.
    const int rows = dataSet && dataSet->Active() ? dataSet->RecordCount() : 0;
    const QLocale chinese(QLocale::Chinese, QLocale::China);
    const bool narrowed = frame && frame->FindNarrowed();
    const TListLoad* load = frame ? frame->ListLoad() : nullptr;
    const bool loading = load && load->Loading();
    // The order of the tests picks the caption: a running load comes before a find, because the
    // number of rows is not final until the load ends.
    if (!frame)
        lblCount->SetCaption(QString());
    else if (loading)
        lblCount->SetCaption(QStringLiteral("正在载入 %1 / %2 条")
                                 .arg(chinese.toString(load->Loaded()), chinese.toString(load->Total())));
    else if (narrowed)
        lblCount->SetCaption(QStringLiteral("查找结果：%1 / %2 条")
                                 .arg(chinese.toString(rows), chinese.toString(frame->FindTotal())));
    else
        lblCount->SetCaption(QStringLiteral("共 %1 条").arg(chinese.toString(rows)));
    // Placed after the caption is set, since the position depends on the label's width. With a bar
    // 1044 wide and a label 100 wide, the label starts at 932, which leaves 12 pixels at the
    // right; 显示全部 (64 wide) then starts at 860 and 停止 (48 wide) at 876.
    lblCount->SetLeft(StatusBar1->Width() - lblCount->Width() - 12);
    btnShowAll->SetVisible(narrowed);
    btnShowAll->SetLeft(lblCount->Left() - btnShowAll->Width() - 8);
    btnStopLoad->SetVisible(loading);
    btnStopLoad->SetLeft(lblCount->Left() - btnStopLoad->Width() - 8);
}

void TFrmKMSXWH_Container::btnStopLoadClick(QObject*)
{
    if (TBaseListFrame* frame = CurrentFrame())
        frame->ListLoad()->Stop();
}

void TFrmKMSXWH_Container::btnShowAllClick(QObject*)
{
    if (TBaseListFrame* frame = CurrentFrame())
        frame->ShowAllRecords();
}

void TFrmKMSXWH_Container::ShowConfirmation(const QString& text)
{
    // An earlier fade leaves the opacity at 0, and a new text would stay invisible without this.
    // Starting the timer again also restarts the wait: with texts at 0 ms and 3000 ms, the fade
    // begins at 7000 ms and not at 4000 ms.
    static_cast<QGraphicsOpacityEffect*>(lblStatus->graphicsEffect())->setOpacity(1.0);
    lblStatus->SetCaption(text);
    FStatusFade->start(kConfirmationMs);
}

TFrmKMSXWH_Container::~TFrmKMSXWH_Container()
{
    // The children go after this body: nothing of theirs may call back into
    // the part of the window that is already gone.
    FDestroying = true;
    // Has to run in this body, as it reads the category box and the window's geometry, which are
    // still whole here.
    SaveWindowLayout();
    tvYwlb->OnChange = {};
    tvYwlb->OnChanging = {};
    tvYwlb->OnCollapsing = {};
    cbbYwlb->OnChange = {};
    // Goes by the window's children and not by the tree nodes, so a frame that FreeFrame has
    // hidden but the event loop has not yet deleted is reached as well. Detaching a frame twice
    // only clears empty handlers again.
    for (TBaseListFrame* frame : findChildren<TBaseListFrame*>(Qt::FindDirectChildrenOnly))
        DetachFrame(frame);
}

// INavigatorWindow is the second base, so its address inside the object differs from the form's;
// the cast gives the caller the right one. An unknown iid gets a null pointer together with
// kNoInterface. No reference is counted for the caller.
long TFrmKMSXWH_Container::QueryInterface(const QUuid& iid, void** object)
{
    *object = iid == INavigatorWindow::IID ? static_cast<INavigatorWindow*>(this) : nullptr;
    return *object ? kOk : kNoInterface;
}

void TFrmKMSXWH_Container::FormCreate(QObject*)
{
    // Asking for the handle makes the native window when there is none yet.
    FGrant = GetFormGrantFunc(winId());
    // Filling the box is not a choice by the user, so its change handler is off meanwhile. The
    // guard's destructor puts it back on every way out, also when LoadCategories throws.
    const TNotifyEvent change = TNotifyEvent::of<&TFrmKMSXWH_Container::cbbYwlbChange>(this);
    cbbYwlb->OnChange = {};
    struct Reattach
    {
        TqlComboBoxValue* box;
        TNotifyEvent change;
        ~Reattach() { box->OnChange = change; }
    } reattach { cbbYwlb, change };
    LoadCategories();
}

void TFrmKMSXWH_Container::LoadCategories()
{
    KmsxwhMethods::LoadCategories(cbbYwlb, KmsxwhMethods::CategoryListing::All);
}

void TFrmKMSXWH_Container::FormShow(QObject*)
{
    // The navigator is hidden but stays in use: the selection in its tree decides which frame is
    // current. The saved category is restored before the rebuild, because the rebuild loads the
    // list with whatever category the box then holds.
    Panel1->SetVisible(false);
    RestoreWindowLayout();
    RebuildNavigator();
}

namespace {

// Names under which the values are stored between sessions. After a change of one of them, what
// users have saved under the old name is no longer found.
const QString WindowLayoutSection = QStringLiteral("WindowLayout:FrmKMSXWH_Container");
const QString CategoryKey = QStringLiteral("Category");
const QString GeometryKey = QStringLiteral("Geometry");

} // namespace

// The user's last category, before the list loads (so that it loads once),
// and, for a window of its own, its last place and size. A category the
// host no longer has, or a geometry that does not read, leaves the window
// as it is.
void TFrmKMSXWH_Container::RestoreWindowLayout()
{
    // The entry doubles as the mark that the restore has run: when the window is shown again, it
    // keeps the category and place it has by then.
    if (FWindowLayout)
        return;
    FWindowLayout = std::make_unique<TLayoutEntry>(WindowLayoutSection);
    // Taken before the stored category goes in, so it is the value the box had after loading.
    // SaveWindowLayout compares with it.
    FDefaultCategory = cbbYwlb->Value();
    const QString category = FWindowLayout->Value(CategoryKey);
    if (!category.isEmpty() && cbbYwlb->Values().contains(category)) {
        // Without its handler the box changes silently. On a window that already has a list,
        // cbbYwlbChange would otherwise refresh it, just before the rebuild replaces it.
        const TNotifyEvent change = cbbYwlb->OnChange;
        cbbYwlb->OnChange = {};
        cbbYwlb->SetValue(category);
        cbbYwlb->OnChange = change;
    }
    if (isWindow())
        restoreGeometry(QByteArray::fromBase64(FWindowLayout->Value(GeometryKey).toLatin1()));
    // Read back from the window and not taken from the stored text, so that SaveWindowLayout
    // compares like with like, even when the stored geometry was missing or was adjusted to the
    // screen.
    FShownGeometry = saveGeometry();
}

// Written when the user changed something: another category than the one
// the window started with, or another place or size.
void TFrmKMSXWH_Container::SaveWindowLayout()
{
    // A window that was never shown has no entry, and so nothing to write.
    if (!FWindowLayout)
        return;
    const QString category = cbbYwlb->Value();
    // The second test covers the way back: if "2" is stored and the user returns to the default
    // "0", the category equals the default, yet the "0" has to replace the stored "2". With
    // nothing stored and the default kept, no value is written.
    if (category != FDefaultCategory || !FWindowLayout->Value(CategoryKey).isEmpty())
        FWindowLayout->SetValue(CategoryKey, category);
    if (isWindow() && saveGeometry() != FShownGeometry)
        FWindowLayout->SetValue(GeometryKey, QString::fromLatin1(saveGeometry().toBase64()));
    // The destructor calls this, and an exception leaving a destructor ends the program. A failed
    // save therefore costs only the remembered layout and leaves a warning.
    try {
        FWindowLayout->Save();
    } catch (const std::exception& error) {
        qWarning("%s", error.what());
    }
}

void TFrmKMSXWH_Container::RebuildNavigator()
{
    // The nodes are about to be deleted, so the pointer must not survive them. AddListNode also
    // fills it only while it is null, which makes it the first node of this build.
    FFirstListNode = nullptr;
    TTreeNodes& nodes = tvYwlb->Items();
    {
        nodes.BeginUpdate();
        // Ends the update on every way out of the block, also on an exception, and before the
        // selection below.
        struct EndUpdate
        {
            TTreeNodes& nodes;
            ~EndUpdate() { nodes.EndUpdate(); }
        } endUpdate { nodes };
        // Only a node reaches its frame: the frames of the deleted nodes go
        // with their record sets, or every rebuild would keep one more list.
        for (TTreeNode* node : nodes.All())
            FreeFrame(static_cast<TYwlbNode*>(node)->Frame);
        nodes.Clear();
        AddListNode(QString(), QStringLiteral("科目筛选维护"), 1, &CreateKMSXWH_List);
        tvYwlb->FullExpand();
    }
    // This selection is what produces the list: through tvYwlbChange it runs the node's factory,
    // loads the records and links the tool bar.
    if (FFirstListNode)
        tvYwlb->SetSelected(FFirstListNode);
}

void TFrmKMSXWH_Container::FreeFrame(TBaseListFrame* frame)
{
    if (!frame)
        return;
    // Hidden and detached at once, because the deletion waits for the event loop. Until then the
    // old frame is still a child of the window and must neither be seen nor ask the window about
    // its actions.
    frame->hide();
    DetachFrame(frame);
    // Later, not now: the frame's own code may be what asked for the rebuild.
    frame->deleteLater();
}

void TFrmKMSXWH_Container::DetachFrame(TBaseListFrame* frame)
{
    // Undoes the handlers that tvYwlbChange puts on a new frame. An action that is given an
    // OnUpdate there has to be listed here too, or it could call into a window that is being
    // destroyed.
    frame->SetMultiSelectAction({});
    for (TAction* action : { frame->acOpen, frame->acAdd, frame->acEdit, frame->acDel })
        action->OnUpdate = {};
}

TYwlbNode* TFrmKMSXWH_Container::AddListNode(
    const QString& Path, const QString& Caption, qint32 Value, TListFrameFactory Factory)
{
    if (!Factory)
        return nullptr;
    TYwlbNode* folder = nullptr;
    const QString path = Path.trimmed();
    if (!path.isEmpty()) {
        // Each part is the parent of the next one: for "A|B", A is found or made first, then B
        // below A, and the list node goes under B. A blank path leaves the folder null, which puts
        // the node at the top level.
        for (const QString& part : StrToArray(path, QStringLiteral("|")))
            folder = FindOrAddFolder(part, folder);
    }
    auto* node = static_cast<TYwlbNode*>(tvYwlb->Items().AddChild(folder, Caption));
    node->SetImageIndex(2);
    node->SetSelectedIndex(3);
    node->NodeValue = Value;
    node->Factory = Factory;
    if (!FFirstListNode)
        FFirstListNode = node;
    return node;
}

TYwlbNode* TFrmKMSXWH_Container::FindOrAddFolder(const QString& Caption, TYwlbNode* Parent)
{
    if (Parent) {
        for (int i = Parent->Count() - 1; i >= 0; --i) {
            if (Parent->Item(i)->Text() == Caption)
                return static_cast<TYwlbNode*>(Parent->Item(i));
        }
    } else {
        // Top-level folders are looked up among all nodes, at every level.
        const QList<TTreeNode*> all = tvYwlb->Items().All();
        for (qsizetype i = all.size() - 1; i >= 0; --i) {
            if (all[i]->Text() == Caption)
                return static_cast<TYwlbNode*>(all[i]);
        }
    }
    auto* folder = static_cast<TYwlbNode*>(tvYwlb->Items().AddChild(Parent, Caption));
    folder->SetImageIndex(1);
    folder->SetSelectedIndex(1);
    return folder;
}

void TFrmKMSXWH_Container::tvYwlbChanging(QObject*, TTreeNode* Node, bool& AllowChange)
{
    const auto* node = static_cast<TYwlbNode*>(Node);
    // A folder has neither factory nor frame and so cannot be selected, which keeps the current
    // list in front when a folder is clicked.
    AllowChange = node && (node->Factory || node->Frame);
}

void TFrmKMSXWH_Container::tvYwlbCollapsing(QObject*, TTreeNode*, bool& AllowCollapse)
{
    // RebuildNavigator expands the whole tree, and refusing each collapse keeps it that way.
    AllowCollapse = false;
}

void TFrmKMSXWH_Container::tvYwlbChange(QObject*, TTreeNode* Node)
{
    if (FDestroying || !Node)
        return;
    auto* node = static_cast<TYwlbNode*>(Node);
    // The frame is made on the first selection and kept in the node; later selections skip this
    // block, so the handlers and connections below are made once per frame.
    if (!node->Frame && node->Factory) {
        const auto builder = TGetParamsEvent::of<&TFrmKMSXWH_Container::GetListParams>(this);
        if (TBaseListFrame* frame = node->Factory(this, node->NodeValue, builder.code(), builder.data())) {
            node->Frame = frame;
            frame->acOpen->OnUpdate = TNotifyEvent::of<&TFrmKMSXWH_Container::OpenUpdate>(this);
            frame->acAdd->OnUpdate = TNotifyEvent::of<&TFrmKMSXWH_Container::AddUpdate>(this);
            frame->acEdit->OnUpdate = TNotifyEvent::of<&TFrmKMSXWH_Container::EditUpdate>(this);
            frame->acDel->OnUpdate = TNotifyEvent::of<&TFrmKMSXWH_Container::DelUpdate>(this);
            frame->SetMultiSelectAction(TMultiSelectAction::of<&TFrmKMSXWH_Container::SelectForAction>(this));
            // A frame that is not in front can still send signals, for instance while it waits for
            // its deletion. The test here and in the connections below keeps it from overwriting
            // the numbers of the list the user sees.
            connect(frame->dsData, &TDataSource::DataChange, this, [this, frame] {
                if (frame == CurrentFrame())
                    UpdateRecordCount();
            });
            connect(frame, &TBaseListFrame::FindChanged, this, [this, frame] {
                if (frame == CurrentFrame())
                    UpdateRecordCount();
            });
            connect(frame->ListLoad(), &TListLoad::Finished, this,
                [this, frame](const QString& failure, bool stopped) {
                    if (frame != CurrentFrame())
                        return;
                    UpdateRecordCount();
                    const QLocale chinese(QLocale::Chinese, QLocale::China);
                    const TListLoad* load = frame->ListLoad();
                    // A complete load needs no message, since the count already shows it. Stopped
                    // by the user at 500 of 2000 records, the text reads 已停止载入：只载入了 500 / 2,000 条.
                    if (stopped || !failure.isEmpty())
                        ShowConfirmation(
                            QStringLiteral("%1：只载入了 %2 / %3 条")
                                .arg(stopped ? QStringLiteral("已停止载入") : QStringLiteral("载入未完成"),
                                    chinese.toString(load->Loaded()), chinese.toString(load->Total())));
                });
            // Lets eventFilter see the keys pressed in the grid, so that it can explain a disabled
            // action.
            frame->DBGridEh1->installEventFilter(this);
            if (auto* list = qobject_cast<TFramKMSXWH_List*>(frame)) {
                // The mode may have been set before any frame existed, so each new list is given
                // the kept value.
                list->SetClassicMode(FClassicMode);
                connect(list, &TFramKMSXWH_List::Confirmed, this, &TFrmKMSXWH_Container::ShowConfirmation);
            }
        }
    }
    // Copied out of the node beforehand, since the node may be deleted while the messages run.
    // After that Node is only compared as an address and not followed, and the QPointer turns null
    // when the frame is gone.
    const QPointer<TBaseListFrame> frame = node->Frame;
    Application()->ProcessMessages();
    // Processing the queue may have closed the window or rebuilt the tree
    // (the node is then gone): only a list still chosen is shown.
    if (FDestroying || !frame || tvYwlb->Selected() != Node)
        return;
    frame->RefreshList();
    frame->BringToFront();
    UpdateRecordCount();
    // Each frame has its own set of actions, so the buttons are linked again at each selection.
    BtnOpen->SetAction(frame->acOpen);
    btnAdd->SetAction(frame->acAdd);
    btnEdit->SetAction(frame->acEdit);
    btnDel->SetAction(frame->acDel);
    btnRefresh->SetAction(frame->acRefresh);
    btnClose->SetAction(frame->acClose);
}

void TFrmKMSXWH_Container::cbbYwlbChange(QObject*)
{
    if (TBaseListFrame* frame = CurrentFrame())
        frame->RefreshList();
}

void TFrmKMSXWH_Container::SetClassicMode(bool value)
{
    // Kept besides being passed on: when the host sets it before the window is shown there is no
    // list yet, and tvYwlbChange applies it to the one it makes.
    FClassicMode = value;
    if (auto* list = qobject_cast<TFramKMSXWH_List*>(CurrentFrame()))
        list->SetClassicMode(value);
}

TBaseListFrame* TFrmKMSXWH_Container::CurrentFrame() const
{
    const auto* node = static_cast<TYwlbNode*>(tvYwlb->Selected());
    // Null in three cases: no node is selected, the node's frame has not been made yet, or the
    // frame has been deleted, which clears the QPointer.
    return node ? node->Frame.data() : nullptr;
}

bool TFrmKMSXWH_Container::GetListParams(QString& Params)
{
    Params = KmsxwhMethods::buildParams(
        KmsxwhMethods::Method::List, { cbbYwlb->Value(), cbbYwlb->Text() }, Params);
    return true;
}

// The enabling rules.

TBaseListFrame* TFrmKMSXWH_Container::FrameOfAction(QObject* action) const
{
    TBaseListFrame* frame = CurrentFrame();
    // An action of a frame that is not in front gets null here, and the update handlers then
    // disable it through the last argument of Explain.
    return frame && action && action->parent() == frame ? frame : nullptr;
}

bool TFrmKMSXWH_Container::HasRows(const TBaseListFrame* frame)
{
    const TADODataSet* dataSet = frame->dsData->DataSet();
    return dataSet && dataSet->Active() && !dataSet->IsEmpty();
}

bool TFrmKMSXWH_Container::OneRowChosen(const TBaseListFrame* frame)
{
    return !frame->MultiSelect() || frame->Selects()->Count() <= 1;
}

void TFrmKMSXWH_Container::OpenUpdate(QObject* Sender)
{
    auto* action = qobject_cast<TAction*>(Sender);
    if (!action)
        return;
    const TBaseListFrame* frame = FrameOfAction(action);
    // Viewing asks for no right. An empty list gives kEmpty, several ticked rows give kOneRowOnly,
    // and a single row, ticked or current, leaves no reason. Without a frame there is no reason
    // either, but the action is disabled all the same.
    Explain(action,
        !frame || HasRows(frame) ? (!frame || OneRowChosen(frame) ? QString() : kOneRowOnly) : kEmpty,
        frame != nullptr);
}

void TFrmKMSXWH_Container::AddUpdate(QObject* Sender)
{
    auto* action = qobject_cast<TAction*>(Sender);
    if (!action)
        return;
    const TBaseListFrame* frame = FrameOfAction(action);
    // Adding depends on no row, so an empty list leaves it enabled; the right is the one read at
    // creation.
    Explain(action, FGrant & kGrantEdit ? QString() : QStringLiteral("没有新建的权限"), frame != nullptr);
}

void TFrmKMSXWH_Container::EditUpdate(QObject* Sender)
{
    auto* action = qobject_cast<TAction*>(Sender);
    if (!action)
        return;
    const TBaseListFrame* frame = FrameOfAction(action);
    // One row, and multi-select off or exactly one row ticked: both say the
    // same, as the rows come from the ticks in multi-select mode.
    const int rows = frame ? RowsForAction(frame, QStringLiteral("edit")) : 0;
    Explain(action, rows == 1 ? QString() : WhyNoRows(frame, QStringLiteral("edit"), rows), frame != nullptr);
}

void TFrmKMSXWH_Container::DelUpdate(QObject* Sender)
{
    auto* action = qobject_cast<TAction*>(Sender);
    if (!action)
        return;
    const TBaseListFrame* frame = FrameOfAction(action);
    // Unlike editing, deleting takes any number of rows: with three rows ticked and both rights
    // granted, 删除 is enabled while 编辑 gives kOneRowOnly.
    const int rows = frame ? RowsForAction(frame, QStringLiteral("delete")) : 0;
    Explain(
        action, rows > 0 ? QString() : WhyNoRows(frame, QStringLiteral("delete"), rows), frame != nullptr);
}

QString TFrmKMSXWH_Container::WhyNoRows(const TBaseListFrame* frame, const QString& act, int rows)
{
    if (!frame)
        return QString();
    if (!HasRows(frame))
        return kEmpty;
    if (frame->dsData->DataSet()->RecNo() == 0)
        return QStringLiteral("请先选择记录");
    if (rows > 1)
        return kOneRowOnly;
    // With rows in the list, RowsForAction answers 0 only when HasRight refuses, so a missing
    // right is the one reason left here.
    return act == QStringLiteral("delete") ? QStringLiteral("没有删除的权限")
                                           : QStringLiteral("没有编辑的权限");
}

void TFrmKMSXWH_Container::Explain(TAction* action, const QString& why, bool enabled)
{
    enabled = enabled && why.isEmpty();
    action->SetEnabled(enabled);
    // Remembered for eventFilter, which shows the reason when the action's key is pressed. It can
    // be empty for a disabled action, namely one whose frame is not in front.
    FWhyDisabled.insert(action, enabled ? QString() : why);
    QString hint = action->Caption();
    const QKeySequence key = ShortcutOf(action);
    if (!key.isEmpty())
        hint += QStringLiteral(" (") + key.toString(QKeySequence::NativeText) + u')';
    if (!enabled && !why.isEmpty())
        hint += QStringLiteral("：") + why;
    // The update handlers run again and again while the program is idle, so the hint is set only
    // when its text differs.
    if (action->Hint() != hint)
        action->SetHint(hint);
}

QKeySequence TFrmKMSXWH_Container::ShortcutOf(const TAction* action)
{
    if (!action->ShortCut().isEmpty())
        return action->ShortCut();
    // 编辑 has its key on its menu item (F2).
    const auto* frame = qobject_cast<const TBaseListFrame*>(action->parent());
    if (!frame)
        return {};
    const TMenuItem* items = frame->PopupMenu1->Items();
    // Only the items directly in the popup menu are searched, not those of submenus; the first one
    // with this action and a key counts.
    for (int i = 0; i < items->Count(); ++i) {
        if (items->Items(i)->Action() == action && !items->Items(i)->ShortCut().isEmpty())
            return items->Items(i)->ShortCut();
    }
    return {};
}

bool TFrmKMSXWH_Container::eventFilter(QObject* watched, QEvent* event)
{
    // The key of an action that is disabled does nothing by itself: the
    // status bar says why.
    TBaseListFrame* frame = CurrentFrame();
    if (frame && watched == frame->DBGridEh1 && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const QKeySequence pressed(key->keyCombination());
        for (TAction* action : { frame->acOpen, frame->acAdd, frame->acEdit, frame->acDel }) {
            if (ShortcutOf(action) != pressed)
                continue;
            // The stored state dates from the last update, and ticks or records may have changed
            // since. Updating first makes the enabled flag and the reason fit the moment of the
            // key press.
            action->Update();
            const QString why = FWhyDisabled.value(action);
            if (!action->Enabled() && !why.isEmpty()) {
                ShowConfirmation(action->Caption() + QStringLiteral("：") + why);
                break;
            }
        }
    }
    // The key is passed on in every case, also after an explanation, so the grid handles it as
    // usual.
    return TForm::eventFilter(watched, event);
}

int TFrmKMSXWH_Container::RowsForAction(const QObject* Sender, const QString& act)
{
    const TBaseListFrame* frame = CurrentFrame();
    // Checks that the sender is the front list before anything else is read, so a list in the
    // background gets no rows.
    if (!frame || frame != Sender || !HasRows(frame))
        return 0;
    // With nothing ticked the current row is the one meant, as it is
    // without tick boxes.
    const TVariantList* selects = frame->Selects();
    // Four ticked rows give 4; no ticks, or no tick list at all, give 1 for the current row.
    const int rows = selects && selects->Count() > 0 ? selects->Count() : 1;
    // The rights do not depend on the row: asked once, they let every row
    // through or none.
    return rows > 0 && HasRight(act) ? rows : 0;
}

void TFrmKMSXWH_Container::SelectForAction(QObject* Sender, Variant& ASelects, const QString& act)
{
    // Null is the answer for no rows, so it is set before the early return. The verb is lowered
    // next because HasRight compares it exactly with "edit" and "delete".
    ASelects = Variant::null();
    const int rows = RowsForAction(Sender, act.toLower());
    if (rows == 0)
        return;
    const TBaseListFrame* frame = CurrentFrame();
    // One element more than there are rows, for the number in front: two ticked rows with keys K1
    // and K2 give [2, K1, K2], and without ticks the answer is [1, key of the current row].
    VariantArray answer(rows + 1);
    answer[0] = Variant(rows);
    if (const TVariantList* selects = frame->Selects(); selects && selects->Count() > 0) {
        for (int i = 0; i < rows; ++i)
            answer[i + 1] = selects->Get(i);
    } else {
        answer[1] = frame->GetCurrentNodeID();
    }
    ASelects = Variant(answer);
}

bool TFrmKMSXWH_Container::HasRight(const QString& act)
{
    // A verb other than these two has no bit and is refused.
    int bit = 0;
    if (act == QStringLiteral("edit"))
        bit = kGrantEdit;
    else if (act == QStringLiteral("delete"))
        bit = kGrantDelete;
    else
        return false;
    const TBaseListFrame* frame = CurrentFrame();
    const TADODataSet* dataSet = frame ? frame->dsData->DataSet() : nullptr;
    const bool kept = dataSet && dataSet->FindField(QStringLiteral("L_ZTBH"));
    // With a grant of 1, "delete" tests 1 & 2 = 0 and is refused; with 3 it tests 3 & 2 = 2 and is
    // allowed.
    return ((kept ? FGrant : HostGrant()) & bit) != 0;
}

int TFrmKMSXWH_Container::HostGrant()
{
    // The update handlers of one idle pass share one answer; any other check
    // asks afresh.
    const quint64 pass = Application()->UpdatePass();
    // Pass 0 is never answered from the stored value. FGrantPass starts at 0 too, so without the
    // first test a call outside a pass could get the initial FGrantOfPass of 0, or an old answer,
    // instead of asking the host.
    if (pass != 0 && pass == FGrantPass)
        return FGrantOfPass;
    const int grant = GetFormGrantFunc(winId());
    FGrantPass = pass;
    FGrantOfPass = grant;
    return grant;
}
