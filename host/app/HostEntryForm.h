#pragma once

#include "platform/widgets/Form.h"

class TBitBtn;
class TLabel;

// A small dialog of the host's in which a person fills fields in: a message
// line in red below them, 确定 and 取消. Enter presses 确定 (or 取消 when it
// has the focus), Escape cancels. 确定 runs Accept, which ends the dialog
// with mrOk or leaves it open with a message saying what to mend.
class HostEntryForm : public TForm
{
    Q_OBJECT
public:
    explicit HostEntryForm(QWidget* owner = nullptr);

    // The fields' edits start at kFieldLeft and end kMargin from the right.
    static constexpr int kClientWidth = 400;
    static constexpr int kMargin = 24;
    static constexpr int kFieldLeft = 128;
    static constexpr int kFieldWidth = kClientWidth - kFieldLeft - kMargin;

    // A message to show below the fields until the next try.
    void SetMessage(const QString& text);

    TLabel* lblMessage;
    TBitBtn* btnOk;
    TBitBtn* btnCancel;

protected:
    // Places the message and the buttons below the fields, which end at
    // `top`; the buttons follow `lastField` in the tab order.
    void PlaceButtons(int top, QWidget* lastField);
    virtual void Accept() = 0;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void BtnOkClick(QObject* sender);
};
