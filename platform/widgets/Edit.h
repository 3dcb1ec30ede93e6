#pragma once

#include "platform/widgets/Control.h"

#include <QLineEdit>

// The edit role: a control whose value is a text the user types (edits,
// memos, currency edits). Code that fills or checks "any edit" goes through
// Text and SetText.
class TCustomEdit : public TWinControl
{
public:
    using TWinControl::TWinControl;

    virtual QString Text() const = 0;
    virtual void SetText(const QString& value) = 0;
    virtual bool ReadOnly() const = 0;
    virtual void SetReadOnly(bool value) = 0;
};

// Fits a user's edit of a text into maxBytes bytes of code page 936 by
// shortening what the edit inserted into the text it had before (never inside a
// character); pos follows. False when even the text around the insertion is
// too long. maxBytes 0 means no limit.
bool LimitEditToGbkBytes(const QString& before, QString& text, int& pos, int maxBytes);

// A single-line edit on QLineEdit, shared by TEdit and the currency edit.
// MaxLength counts bytes of code page 936 (a Chinese character is two): what
// the user types or pastes is cut to fit, never inside a character; 0 means
// no limit. Text set by code is not cut, as the platform's edits do.
class TLineEditBase : public QLineEdit, public TCustomEdit
{
    Q_OBJECT
    QL_WINCONTROL_PROPERTIES
    QL_COLOR_PROPERTIES
    Q_PROPERTY(QString Text READ Text WRITE SetText)
    Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE SetReadOnly)
    Q_PROPERTY(int MaxLength READ MaxLength WRITE SetMaxLength)
public:
    explicit TLineEditBase(QWidget* owner = nullptr);

    QString Text() const override { return text(); }
    void SetText(const QString& value) override { SetTextByCode(value); }
    bool ReadOnly() const override { return isReadOnly(); }
    void SetReadOnly(bool value) override { setReadOnly(value); }
    int MaxLength() const { return m_maxLength; }
    void SetMaxLength(int value) { m_maxLength = std::max(0, value); }

    // Selection in characters.
    int SelStart() const;
    int SelLength() const { return int(selectedText().size()); }
    void SetSelStart(int value) { setCursorPosition(value); }
    void SelectAll() { selectAll(); }

    // Raised on every change of the text, by the user or by code.
    TNotifyEvent OnChange;

    // The edit a user's change would leave: the new text cut to MaxLength
    // bytes by shortening what was inserted; pos follows. Subclasses may
    // narrow what they accept and return false to refuse the change.
    virtual bool AcceptEdit(QString& text, int& pos);

    // Whether the edit now going through AcceptEdit is the user's.
    bool EditingByCode() const { return m_byCode; }

protected:
    QPalette::ColorRole ColorRole() const override { return QPalette::Base; }
    // Sets the text as code does: no limit, no check.
    void SetTextByCode(const QString& value);

private:
    bool m_byCode = false;
    int m_maxLength = 0;
    QString m_accepted;
};

// A single-line text edit.
class TEdit : public TLineEditBase
{
    Q_OBJECT
public:
    explicit TEdit(QWidget* owner = nullptr);
};
