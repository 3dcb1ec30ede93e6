/*
 * Joins Qt's plain-text widget to the common edit interface. The text, read-only state and
 * wrapping are held by the Qt base and only forwarded, while the byte limit, the Enter rule and
 * the last accepted text are kept here.
 */
#pragma once

#include "platform/widgets/Edit.h"

#include <QPlainTextEdit>

// A multi-line edit. With WantReturns off, Enter is left to the form (Ctrl+Enter
// still breaks the line). MaxLength counts bytes of code page 936, 0 = no limit.
class TMemo : public QPlainTextEdit, public TCustomEdit
{
    Q_OBJECT
    QL_WINCONTROL_PROPERTIES
    QL_COLOR_PROPERTIES
    Q_PROPERTY(QString Text READ Text WRITE SetText)
    Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE SetReadOnly)
    Q_PROPERTY(bool WantReturns READ WantReturns WRITE SetWantReturns)
    Q_PROPERTY(bool WordWrap READ WordWrap WRITE SetWordWrap)
    Q_PROPERTY(int MaxLength READ MaxLength WRITE SetMaxLength)
public:
    explicit TMemo(QWidget* owner = nullptr);

    QString Text() const override { return toPlainText(); }
    void SetText(const QString& value) override;
    bool ReadOnly() const override { return isReadOnly(); }
    void SetReadOnly(bool value) override { setReadOnly(value); }
    bool WantReturns() const { return m_wantReturns; }
    void SetWantReturns(bool value) { m_wantReturns = value; }
    bool WordWrap() const { return lineWrapMode() != NoWrap; }
    void SetWordWrap(bool value) { setLineWrapMode(value ? WidgetWidth : NoWrap); }
    int MaxLength() const { return m_maxLength; }
    // A negative limit becomes 0, meaning none. Text already present is not checked until its next
    // change.
    void SetMaxLength(int value) { m_maxLength = std::max(0, value); }

    // Fires after every SetText, even with the same text, and after an accepted change, but not
    // after a refused one.
    TNotifyEvent OnChange;

protected:
    // Qt paints the background of a text edit with Base rather than Window.
    QPalette::ColorRole ColorRole() const override { return QPalette::Base; }
    void keyPressEvent(QKeyEvent* event) override;

private:
    void TextChanged();

    bool m_wantReturns = true;
    int m_maxLength = 0;
    // The text that a refused edit is rolled back to.
    QString m_accepted;
    // True while code replaces the text, so that TextChanged skips the signal.
    bool m_restoring = false;
};
