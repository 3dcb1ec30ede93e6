#pragma once

#include "platform/widgets/Edit.h"

// A number edit for amounts. Off focus it shows Value in DisplayFormat (the
// platform's float format: sections for positive;negative;zero, "0" and "#"
// digits, "," for thousands separators, "." for the decimal point, other
// characters as they are). While the user edits it shows the plain number, or,
// with FormatOnEditing, the number with thousands separators as it is typed.
// The user can type digits, one decimal point (at most DecimalPlaces digits
// after it) and a leading minus sign only. It is an edit, not a TEdit.
class TCurrencyEdit : public TLineEditBase
{
    Q_OBJECT
    Q_PROPERTY(double Value READ Value WRITE SetValue)
    Q_PROPERTY(QString DisplayFormat READ DisplayFormat WRITE SetDisplayFormat)
    Q_PROPERTY(bool FormatOnEditing READ FormatOnEditing WRITE SetFormatOnEditing)
    Q_PROPERTY(int DecimalPlaces READ DecimalPlaces WRITE SetDecimalPlaces)
public:
    explicit TCurrencyEdit(QWidget* owner = nullptr);

    double Value() const;
    void SetValue(double value);
    QString DisplayFormat() const { return m_displayFormat; }
    void SetDisplayFormat(const QString& value);
    bool FormatOnEditing() const { return m_formatOnEditing; }
    void SetFormatOnEditing(bool value) { m_formatOnEditing = value; }
    int DecimalPlaces() const { return m_decimalPlaces; }
    void SetDecimalPlaces(int value) { m_decimalPlaces = std::max(0, value); }

    // Text is the shown text; writing it reads a number from it.
    void SetText(const QString& value) override;

    bool AcceptEdit(QString& text, int& pos) override;

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void ShowValue();

    double m_value = 0;
    QString m_displayFormat = QStringLiteral(",0.00;-,0.00");
    bool m_formatOnEditing = false;
    bool m_editing = false;
    int m_decimalPlaces = 2;
};

// The platform's FormatFloat: value in a format of up to three sections.
QString FormatFloat(const QString& format, double value);
