/*
 * Runs a modal dialog that picks one account code from a tree with a search box above it. Typed
 * text goes to the chart's search, the indexes found narrow the tree model, and the first of them
 * becomes the current row. The tree's current row is the only record of the choice: OK, Enter and
 * a double-click all read it through CurrentCode. Since each change of the model resets it and
 * loses that row, every path that changes the model selects a row afterwards if there is one to
 * select.
 */
#include "kmsxwh/AccountReference.h"

#include "kmsxwh/AccountTreeModel.h"
#include "platform/widgets/Application.h"
#include "platform/widgets/BitBtn.h"
#include "platform/widgets/Edit.h"
#include "platform/widgets/Label.h"
#include "platform/widgets/Panel.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QTreeView>

#include <limits>
#include <memory>

namespace {

// Expanding every level of a search's result costs a layout of each row; past
// this many the levels stay closed but for the first account's.
constexpr int kExpandAllUpTo = 2000;

} // namespace

TFrmAccountReference::TFrmAccountReference(const AccountChart& chart, QWidget* owner)
    : TBaseDialogForm(owner), FChart(chart), FModel(new AccountTreeModel(chart, this))
{
    setObjectName(QStringLiteral("FrmAccountReference"));
    SetCaption(QStringLiteral("科目参照"));
    SetClientWidth(560);
    SetClientHeight(440);
    setFont(MakeFont(QStringLiteral("宋体"), -13));
    PanelHead->SetHeight(27);
    LabelDesc->SetLeft(34);
    LabelDesc->SetTop(7);
    LabelDesc->SetCaption(QStringLiteral("选择会计科目：Enter 或双击取用，Esc 放弃"));
    PanelFoot->SetTop(399);
    BBtnOK->SetLeft(368);
    BBtnOK->OnClick = TNotifyEvent::of<&TFrmAccountReference::BBtnOKClick>(this);
    BBtnCancel->SetLeft(461);

    lblSearch = new TLabel(this);
    lblSearch->setObjectName(QStringLiteral("lblSearch"));
    lblSearch->SetCaption(QStringLiteral("查找"));
    lblSearch->SetBounds(12, 40, 40, lblSearch->Height());
    edtSearch = new TEdit(this);
    edtSearch->setObjectName(QStringLiteral("edtSearch"));
    edtSearch->SetBounds(48, 36, 240, edtSearch->Height());
    edtSearch->setPlaceholderText(QStringLiteral("代码、名称或拼音"));
    lblFound = new TLabel(this);
    lblFound->setObjectName(QStringLiteral("lblFound"));
    lblFound->SetAutoSize(false);
    lblFound->SetBounds(300, 40, 248, lblFound->Height());

    tvAccounts = new QTreeView(this);
    tvAccounts->setObjectName(QStringLiteral("tvAccounts"));
    tvAccounts->setGeometry(12, 66, 536, 325);
    // One row height for all: the view then lays out a long chart at once.
    tvAccounts->setUniformRowHeights(true);
    tvAccounts->setAllColumnsShowFocus(true);
    tvAccounts->setSelectionBehavior(QAbstractItemView::SelectRows);
    tvAccounts->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The header has its sections only once the model is set, so the column widths come after
    // this.
    tvAccounts->setModel(FModel);
    tvAccounts->header()->resizeSection(AccountTreeModel::CodeColumn, 160);
    tvAccounts->header()->resizeSection(AccountTreeModel::NameColumn, 260);
    tvAccounts->header()->setStretchLastSection(true);

    connect(edtSearch, &QLineEdit::textEdited, this, &TFrmAccountReference::edtSearchChange);
    connect(tvAccounts, &QTreeView::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.isValid())
            BBtnOKClick(BBtnOK);
    });
    // Both widgets are watched, so that Enter takes the account whichever of them has the
    // keyboard.
    edtSearch->installEventFilter(this);
    tvAccounts->installEventFilter(this);

    edtSearch->SetTabOrder(0);
    PanelFoot->SetTabOrder(1);
    PanelHead->SetTabOrder(2);
}

void TFrmAccountReference::SetUsed(const QSet<QString>& codes)
{
    FModel->SetUsed(codes);
}

void TFrmAccountReference::ShowAccount(const QString& code)
{
    const int account = FChart.indexOf(code);
    // An unknown or empty code falls back to the first row. In an empty tree that index is
    // invalid, AccountAt gives -1 and SelectAccount does nothing.
    SelectAccount(account >= 0 ? account : FModel->AccountAt(FModel->index(0, 0)));
}

void TFrmAccountReference::SelectAccount(int account)
{
    // The index is invalid for -1 and for an account the present search hides; the current row
    // then stays as it is.
    const QModelIndex index = FModel->IndexOf(account);
    if (!index.isValid())
        return;
    // Opens each level above the account, as a row under a closed parent is not on view: for
    // 100201 this expands 1002.
    for (QModelIndex above = index.parent(); above.isValid(); above = above.parent())
        tvAccounts->expand(above);
    tvAccounts->setCurrentIndex(index);
    tvAccounts->scrollTo(index);
}

QString TFrmAccountReference::CurrentCode() const
{
    // The account comes from the index's id, so it does not matter which column is current.
    const int account = FModel->AccountAt(tvAccounts->currentIndex());
    return account < 0 ? QString() : FChart.at(account).code;
}

void TFrmAccountReference::edtSearchChange(const QString& text)
{
    const QString typed = text.trimmed();
    if (typed.isEmpty()) {
        // The code must be read before ShowAll, whose reset clears the current row. ShowAccount
        // then finds the same account again in the whole tree.
        const QString current = CurrentCode();
        FModel->ShowAll();
        lblFound->SetCaption(QString());
        ShowAccount(current);
        return;
    }
    // Unlike the drop-down, the tree takes all matches, so the limit is the largest int.
    const std::vector<int> found = FChart.search(typed, std::numeric_limits<int>::max());
    FModel->ShowOnly(found);
    // With no match the tree is empty and has no current row, so OK does nothing until the text
    // changes.
    if (found.empty()) {
        lblFound->SetCaption(QStringLiteral("没有符合的科目"));
        return;
    }
    lblFound->SetCaption(QStringLiteral("找到 %1 个科目").arg(found.size()));
    if (int(found.size()) <= kExpandAllUpTo)
        tvAccounts->expandAll();
    // The first account found is selected, not the first row: a search that finds only 100201 also
    // shows 1002 above it, but 100201 becomes current.
    SelectAccount(found.front());
}

void TFrmAccountReference::BBtnOKClick(QObject*)
{
    // Without a current account the dialog stays open, so mrOk set here means there is a code to
    // read.
    if (!CurrentCode().isEmpty())
        SetModalResult(mrOk);
}

bool TFrmAccountReference::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            BBtnOKClick(BBtnOK);
            // Returning true ends the key press here, so neither the edit nor the tree handles
            // Enter as well.
            return true;
        }
        // Up and Down walk the tree while the search box has the keyboard.
        const bool walks = key->key() == Qt::Key_Up || key->key() == Qt::Key_Down
            || key->key() == Qt::Key_PageUp || key->key() == Qt::Key_PageDown;
        if (watched == edtSearch && walks) {
            // The key moves the tree's current row while the focus stays in the search box. The
            // sent event passes through this filter again, now with the tree as the watched
            // object, so it fails the test above and goes on to the tree instead of looping.
            QApplication::sendEvent(tvAccounts, key);
            return true;
        }
    }
    return TBaseDialogForm::eventFilter(watched, event);
}

bool TFrmAccountReference::Choose(const AccountChart& chart, const QSet<QString>& used, QString& code)
{
    // The unique_ptr deletes the dialog on every return, though Application() is passed as its
    // owner.
    const std::unique_ptr<TFrmAccountReference> dialog(
        TForm::Create<TFrmAccountReference>(chart, Application()));
    // SetUsed resets the model, so it has to come before ShowAccount or the selected row would be
    // lost.
    dialog->SetUsed(used);
    dialog->ShowAccount(code);
    dialog->edtSearch->setFocus();
    if (dialog->ShowModal() != mrOk)
        return false;
    // The caller's code is written only after mrOk; leaving in any other way keeps it unchanged.
    code = dialog->CurrentCode();
    return true;
}
