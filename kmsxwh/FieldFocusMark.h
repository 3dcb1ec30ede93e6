#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

// A frame in the highlight colour around whichever of a form's fields has
// the keyboard, so that the focus shows on every kind of field (a drop-down
// list of the platform's style marks it only faintly). It lies over the
// form, takes no clicks and hides while none of the fields has the focus.
class FieldFocusMark : public QWidget
{
    Q_OBJECT
public:
    FieldFocusMark(QWidget* form, QList<QWidget*> fields);

    // The field the mark is around now; nullptr when hidden.
    QWidget* MarkedField() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void Follow(QWidget* focused);

    QList<QPointer<QWidget>> m_fields;
    QPointer<QWidget> m_marked;
};
