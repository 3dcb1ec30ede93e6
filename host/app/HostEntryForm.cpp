/*
 * Provides the frame of an entry dialog whose fields a derived class adds. The constructor makes
 * the message line and the buttons without a position; the derived class makes its fields and then
 * calls PlaceButtons, which also sets the window's height. Enter and btnOk both end in Accept.
 */
#include "host/app/HostEntryForm.h"

#include "platform/widgets/BitBtn.h"
#include "platform/widgets/Label.h"

#include <QKeyEvent>

HostEntryForm::HostEntryForm(QWidget* owner) : TForm(owner)
{
    SetBorderStyle(bsDialog);
    SetPosition(poOwnerFormCenter);
    SetClientWidth(kClientWidth);

    lblMessage = new TLabel(this);
    lblMessage->setObjectName(QStringLiteral("lblMessage"));
    lblMessage->SetAutoSize(false);
    lblMessage->SetWordWrap(true);
    QPalette red = lblMessage->palette();
    red.setColor(QPalette::WindowText, QColor(0xC0, 0x00, 0x00));
    lblMessage->setPalette(red);

    btnOk = new TBitBtn(this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->SetCaption(QStringLiteral("确定"));
    // btnOk gets no modal result, unlike btnCancel, so a click alone does not close the dialog;
    // Accept decides that.
    btnOk->OnClick = TNotifyEvent::of<&HostEntryForm::BtnOkClick>(this);

    btnCancel = new TBitBtn(this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->SetCaption(QStringLiteral("取消"));
    btnCancel->SetModalResult(mrCancel);
    btnCancel->SetCancel(true);
}

// With top = 100 the message spans 104 to 140, the buttons 148 to 176, and the client height is
// 192.
void HostEntryForm::PlaceButtons(int top, QWidget* lastField)
{
    setTabOrder(lastField, btnOk);
    setTabOrder(btnOk, btnCancel);
    lblMessage->SetBounds(kMargin, top + 4, kClientWidth - 2 * kMargin, 36);
    btnOk->SetBounds(kClientWidth - kMargin - 176, top + 48, 80, 28);
    btnCancel->SetBounds(kClientWidth - kMargin - 80, top + 48, 80, 28);
    SetClientHeight(top + 92);
}

void HostEntryForm::SetMessage(const QString& text)
{
    lblMessage->SetCaption(text);
}

void HostEntryForm::keyPressEvent(QKeyEvent* event)
{
    // The edits leave Enter to the window; a push button outside a dialog
    // box does too.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Enter on the number pad carries KeypadModifier, so that flag is masked out. Enter with Ctrl,
    // Shift or Alt goes on to TForm, as other keys do.
    if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        if (focusWidget() == btnCancel)
            btnCancel->Click();
        else
            Accept();
        return;
    }
    TForm::keyPressEvent(event);
}

void HostEntryForm::BtnOkClick(QObject*)
{
    Accept();
}
