#pragma once

#include "platform/widgets/Control.h"

#include <QWidget>

#include <memory>
#include <utility>

class QEventLoop;
class QKeyEvent;

enum TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
enum TFormStyle { fsNormal, fsMDIChild, fsMDIForm, fsStayOnTop };
enum TPosition {
    poDesigned,
    poDefault,
    poScreenCenter,
    poMainFormCenter,
    poOwnerFormCenter,
    poDesktopCenter
};

// A top-level window. Its owner is its Qt parent (the application object or
// another form); it stays a window of its own. ShowModal runs it modally until
// ModalResult is set (a button with a modal result sets it, closing the window
// gives the cancel result); OnCloseQuery may refuse either, and the run goes
// on with ModalResult back at mrNone. Escape presses the visible, enabled button marked
// Cancel. With KeyPreview on, OnKeyDown and OnKeyPress see each key before the
// focused control does.
//
// OnCreate runs once, after the constructors of the whole class chain: a form
// made with TForm::Create<F>(...) raises it before Create returns, as the
// platform does when it builds a form from its description; a form made with
// new raises it just before it is first shown.
class TForm : public QWidget, public TWinControl
{
    Q_OBJECT
    QL_WINCONTROL_PROPERTIES
    QL_COLOR_PROPERTIES
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(int ClientWidth READ ClientWidth WRITE SetClientWidth)
    Q_PROPERTY(int ClientHeight READ ClientHeight WRITE SetClientHeight)
    Q_PROPERTY(TFormBorderStyle BorderStyle READ BorderStyle WRITE SetBorderStyle)
    Q_PROPERTY(TFormStyle FormStyle READ FormStyle WRITE SetFormStyle)
    Q_PROPERTY(TPosition Position READ Position WRITE SetPosition)
    Q_PROPERTY(bool KeyPreview READ KeyPreview WRITE SetKeyPreview)
    Q_PROPERTY(int ModalResult READ ModalResult WRITE SetModalResult)
public:
    explicit TForm(QWidget* owner = nullptr);
    ~TForm() override;

    // Builds a form of class F and raises its OnCreate. When the handler
    // raises, the form is freed and the error passes on.
    template<typename F, typename... Args> static F* Create(Args&&... args)
    {
        std::unique_ptr<F> form(new F(std::forward<Args>(args)...));
        form->DoCreate();
        return form.release();
    }
    // Raises OnCreate unless it ran already.
    void DoCreate();

    QString Caption() const { return windowTitle(); }
    void SetCaption(const QString& value) { setWindowTitle(value); }

    TFormBorderStyle BorderStyle() const { return m_borderStyle; }
    void SetBorderStyle(TFormBorderStyle value);
    TFormStyle FormStyle() const { return m_formStyle; }
    void SetFormStyle(TFormStyle value);
    TPosition Position() const { return m_position; }
    void SetPosition(TPosition value) { m_position = value; }
    bool KeyPreview() const { return m_keyPreview; }
    void SetKeyPreview(bool value) { m_keyPreview = value; }

    int ModalResult() const { return m_modalResult; }
    // A non-zero result ends a modal run, unless OnCloseQuery refuses (it
    // sees the new result in ModalResult).
    void SetModalResult(int value);
    // Whether the form may close now: OnCloseQuery's answer, true without one.
    bool CloseQuery();
    bool IsModal() const { return m_modal; }

    // Shows the window modally and returns its modal result.
    int ShowModal();
    void Show();
    // Closes the window: hides it; a modal run ends with the cancel result.
    void Close();

    // The control that has (or last had) the focus inside the form: the
    // control itself, also when the focus is in one of its inner widgets.
    QWidget* ActiveControl() const;

    // An integer naming the form's window; asking for it makes the window.
    int Handle() { return int(winId()); }
    // Moves the focus to the next (or previous) control in tab order.
    void SelectNext(bool forward = true);

    TNotifyEvent OnCreate;
    TNotifyEvent OnShow;
    TNotifyEvent OnClose;
    TCloseQueryEvent OnCloseQuery;
    TKeyEvent OnKeyDown;
    TKeyPressEvent OnKeyPress;

    // Called by the application for each key before the focused control gets
    // it, while KeyPreview is on; true when the key was swallowed.
    bool PreviewKey(QWidget* receiver, QKeyEvent* event);

    void setVisible(bool visible) override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void ApplyWindowFlags();
    void ApplyPosition();

    TFormBorderStyle m_borderStyle = bsSizeable;
    TFormStyle m_formStyle = fsNormal;
    TPosition m_position = poDesigned;
    bool m_keyPreview = false;
    bool m_created = false;
    bool m_positioned = false;
    bool m_modal = false;
    bool m_inPreview = false;
    int m_modalResult = mrNone;
    QEventLoop* m_loop = nullptr;
};
