#pragma once

#include "platform/core/Variant.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

class QObject;

// One element of an "array of const" list: a value (text, number, boolean),
// an object reference (a control in the lists the dialogs take), or nothing.
// Lists of such elements are what the dialog helpers and `GetVarValue` take.
class TVarRec
{
public:
    TVarRec() = default;
    TVarRec(std::nullptr_t) { }
    TVarRec(const Variant& value) : m_value(value) { }
    TVarRec(const QString& text) : m_value(text) { }
    TVarRec(const char* utf8) : m_value(utf8) { }
    TVarRec(int value) : m_value(value) { }
    TVarRec(double value) : m_value(value) { }
    TVarRec(bool value) : m_value(value) { }
    TVarRec(QObject* object) : m_object(object), m_isObject(object != nullptr) { }

    bool isNil() const { return !m_isObject && m_value.isEmpty(); }
    bool isObject() const { return m_isObject; }
    QObject* object() const { return m_object; }
    const Variant& value() const { return m_value; }

private:
    Variant m_value;
    QObject* m_object = nullptr;
    bool m_isObject = false;
};

using TConstArray = QList<TVarRec>;

// The element as a Variant: a value as it is, Null for an object reference or
// for nothing.
Variant GetVarValue(const TVarRec& element);

// The document behind an XML operator, as a DOM document offers it to its
// callers: its text.
class TDOMDocument
{
public:
    // The whole document as XML text, without declaration or indentation.
    // Attribute values keep every character: quotes, ampersands and angle
    // brackets are escaped, tabs and line breaks written as character
    // references so that a reader's attribute normalisation leaves them alone.
    QString xml() const;

private:
    friend class TXMLOperator;
    struct Impl;
    std::shared_ptr<Impl> d;
};

// Builds and reads parameter documents: named string values on an element.
// One operator may serve several documents in turn; writing a name again
// replaces its value. Raises QlError for text that is not XML.
class TXMLOperator
{
public:
    explicit TXMLOperator(const QString& xmlText);
    // An operator owns its document; a copy would share it.
    TXMLOperator(const TXMLOperator&) = delete;
    TXMLOperator& operator=(const TXMLOperator&) = delete;

    // Writes each names[i] = values[i] as an attribute of the element at
    // `path` ("" is the root element; otherwise child element names below the
    // root separated by "/", created when missing). When `text` is not empty
    // it becomes the element's text. `index` picks which of several
    // same-named elements the last step of the path means (0 the first).
    // Raises QlError when the lists differ in length, for a name that is not
    // an XML name, and for a value holding a NUL character (which XML cannot
    // carry).
    void SetElement(const QString& path, const QStringList& names, const QStringList& values,
        const QString& text = QString(), int index = 0);

    // The value stored under `name` on the element at `path` (same path rules
    // as SetElement, nothing created) as a string Variant; Null when the
    // element or the attribute is not there.
    Variant GetElementAttr(const QString& path, const QString& name, int index = 0) const;

    const TDOMDocument& DOMDocument() const { return m_document; }

private:
    TDOMDocument m_document;
};
