#include "platform/widgets/Edit.h"

#include "platform/core/Gbk.h"

#include <QValidator>

#include <limits>

namespace {

// Routes every user edit of the line edit through AcceptEdit.
class EditGate : public QValidator
{
public:
    EditGate(TLineEditBase* edit) : QValidator(edit), m_edit(edit) { }
    State validate(QString& input, int& pos) const override
    {
        // Qt checks text set by code too; only the user's edits are limited.
        if (m_edit->EditingByCode())
            return Acceptable;
        return m_edit->AcceptEdit(input, pos) ? Acceptable : Invalid;
    }

private:
    TLineEditBase* m_edit;
};

} // namespace

TLineEditBase::TLineEditBase(QWidget* owner) : QLineEdit(owner), TCustomEdit(this)
{
    setValidator(new EditGate(this));
    // QLineEdit cuts every text at 32,767 characters; the only limit here
    // is MaxLength.
    setMaxLength(std::numeric_limits<int>::max());
    connect(this, &QLineEdit::textChanged, this, [this](const QString& now) {
        m_accepted = now;
        if (OnChange.assigned())
            OnChange(this);
    });
}

void TLineEditBase::SetTextByCode(const QString& value)
{
    m_byCode = true;
    setText(value);
    m_byCode = false;
}

int TLineEditBase::SelStart() const
{
    return hasSelectedText() ? selectionStart() : cursorPosition();
}

bool TLineEditBase::AcceptEdit(QString& text, int& pos)
{
    return LimitEditToGbkBytes(m_accepted, text, pos, m_maxLength);
}

bool LimitEditToGbkBytes(const QString& old, QString& text, int& pos, int maxBytes)
{
    if (maxBytes <= 0 || Gbk::byteLength(text) <= maxBytes)
        return true;
    // The part that the edit inserted lies between what the old and new text
    // share at their start and at their end; only that part is shortened.
    qsizetype head = 0;
    while (head < old.size() && head < text.size() && old[head] == text[head])
        ++head;
    qsizetype tail = 0;
    while (tail < old.size() - head && tail < text.size() - head
        && old[old.size() - 1 - tail] == text[text.size() - 1 - tail])
        ++tail;
    const QString before = text.left(head);
    const QString after = text.right(tail);
    const QString inserted = text.mid(head, text.size() - head - tail);
    const qsizetype room = maxBytes - Gbk::byteLength(before) - Gbk::byteLength(after);
    if (room < 0)
        return false;
    const QString kept = Gbk::truncated(inserted, room);
    text = before + kept + after;
    pos = int(before.size() + kept.size());
    return true;
}

TEdit::TEdit(QWidget* owner) : TLineEditBase(owner)
{
}
