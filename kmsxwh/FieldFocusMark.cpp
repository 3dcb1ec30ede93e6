/*
 * Moves a frame around the field that has the keyboard. The application's focusChanged signal
 * drives Follow, which looks for the field, fits this widget around it and shows it, or hides it
 * when no field matches.
 */
#include "kmsxwh/FieldFocusMark.h"

#include <QApplication>
#include <QPainter>

namespace {

constexpr int kWidth = 2;

} // namespace

FieldFocusMark::FieldFocusMark(QWidget* form, QList<QWidget*> fields) : QWidget(form)
{
    setObjectName(QStringLiteral("FieldFocusMark"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    // Held as QPointer, a field that is deleted turns null and is passed over in Follow.
    for (QWidget* field : fields)
        m_fields << field;
    hide();
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { Follow(now); });
}

QWidget* FieldFocusMark::MarkedField() const
{
    return isVisible() ? m_marked.data() : nullptr;
}

void FieldFocusMark::Follow(QWidget* focused)
{
    // The popup of a drop-down keeps the mark where it was.
    if (focused && focused->window() != parentWidget()->window())
        return;
    m_marked = nullptr;
    for (const QPointer<QWidget>& field : std::as_const(m_fields)) {
        // A field also counts when the focus is in a widget inside it.
        if (field && focused && (field == focused || field->isAncestorOf(focused)))
            m_marked = field;
    }
    if (!m_marked) {
        hide();
        return;
    }
    const QPoint at = m_marked->mapTo(parentWidget(), QPoint());
    // The frame reaches 3 pixels past the field on each side, 2 for the line and 1 as a gap: a
    // field of 100 by 20 gets a frame of 106 by 26.
    setGeometry(QRect(at, m_marked->size()).adjusted(-kWidth - 1, -kWidth - 1, kWidth + 1, kWidth + 1));
    raise();
    show();
    update();
}

void FieldFocusMark::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QPen pen(palette().color(QPalette::Active, QPalette::Highlight), kWidth);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    // The pen is centred on the rectangle's edge, so moving in by half its width keeps the whole
    // line inside the widget.
    painter.drawRect(QRectF(rect()).adjusted(kWidth / 2.0, kWidth / 2.0, -kWidth / 2.0, -kWidth / 2.0));
}
