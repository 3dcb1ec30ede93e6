#pragma once

// What the account filter tests share: the parameter documents as the
// service reads them, and message boxes answered as a person would.

#include "platform/widgets/Application.h"

#include <QList>
#include <QString>

#include <ostream>
#include <pugixml.hpp>

// A parameter document as "root name=value name=value", attributes in
// document order: what the service sees, independent of quoting and spacing.
inline QString describe(const QString& xml)
{
    pugi::xml_document doc;
    if (!doc.load_string(xml.toUtf8().constData()))
        return QStringLiteral("(not XML: %1)").arg(xml);
    const pugi::xml_node root = doc.document_element();
    QString text = QString::fromUtf8(root.name());
    for (const pugi::xml_attribute& a : root.attributes())
        text += u' ' + QString::fromUtf8(a.name()) + u'=' + QString::fromUtf8(a.value());
    if (root.first_child())
        text += QStringLiteral(" (with content)");
    return text;
}

struct Box
{
    QString text;
    QString caption;
    int style;
    bool operator==(const Box&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Box& box)
{
    return out << box.caption.toStdString() << " [" << box.style << "] " << box.text.toStdString();
}

// Answers every message box and keeps what it showed: with the next of
// `answers` while there are any, else with OK.
class Boxes
{
public:
    Boxes()
    {
        Application()->SetMessageBoxResponder([this](const QString& text, const QString& caption, int style) {
            shown.append(Box { text, caption, style });
            return answers.isEmpty() ? 1 : answers.takeFirst();
        });
    }
    ~Boxes() { Application()->SetMessageBoxResponder({}); }
    Boxes(const Boxes&) = delete;
    Boxes& operator=(const Boxes&) = delete;

    QList<Box> shown;
    QList<int> answers;
};
