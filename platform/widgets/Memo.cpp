/*
 * Implements a multi-line editor that limits typed text by its encoded byte length. Qt's
 * textChanged signal leads to TextChanged, which either accepts the new text and fires OnChange or
 * puts the last accepted text back. While m_restoring is set, signals raised by the code's own
 * setPlainText calls are ignored.
 */
#include "platform/widgets/Memo.h"

#include "platform/core/Gbk.h"

#include <QKeyEvent>

TMemo::TMemo(QWidget* owner) : QPlainTextEdit(owner), TCustomEdit(this)
{
    connect(this, &QPlainTextEdit::textChanged, this, &TMemo::TextChanged);
}

void TMemo::SetText(const QString& value)
{
    // Text set by code is not cut to MaxLength.
    m_restoring = true;
    setPlainText(value);
    // From here on, a refused edit falls back to this text.
    m_accepted = value;
    m_restoring = false;
    if (OnChange.assigned())
        OnChange(this);
}

void TMemo::keyPressEvent(QKeyEvent* event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && !m_wantReturns) {
        if (event->modifiers() & Qt::ControlModifier)
            insertPlainText(QStringLiteral("\n"));
        else
            event->ignore();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void TMemo::TextChanged()
{
    if (m_restoring)
        return;
    const QString now = toPlainText();
    if (m_maxLength > 0 && Gbk::byteLength(now) > m_maxLength && !isReadOnly()) {
        // Over the limit: the change is undone, as the limit refuses input.
        m_restoring = true;
        // Read before setPlainText, which resets the cursor, and clamped because the restored text
        // may be shorter.
        const int pos = std::min<int>(textCursor().position(), int(m_accepted.size()));
        setPlainText(m_accepted);
        QTextCursor cursor = textCursor();
        cursor.setPosition(pos);
        setTextCursor(cursor);
        m_restoring = false;
        return;
    }
    m_accepted = now;
    if (OnChange.assigned())
        OnChange(this);
}
