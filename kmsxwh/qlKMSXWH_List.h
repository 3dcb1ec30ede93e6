#pragma once

#include "platform/core/Event.h"
#include "platform/core/Stdcall.h"
#include "platform/widgets/Frame.h"

#include <QString>

// The owner's builder of the list's parameter document: fills Params and
// answers whether the list may load.
using TGetParamsEvent = Event<bool(QString& Params)>;

// The grid of filter records, as its owner places it: owned by and filling a
// windowed control of the owner, with the owner's builder of its parameter
// document. It loads when its owner asks it to, never by itself.
//
// Hosts take the frame as the frame it is, so TFrame stays the first base of
// this class.
class TFramKMSXWH_List : public TFrame
{
    Q_OBJECT
public:
    explicit TFramKMSXWH_List(QWidget* owner);

    TGetParamsEvent FGetParams;
    // The owner's value for this list; not used by the list.
    qint32 FNodeValue = 0;
};

// Makes a record list inside `owner`, which must be a windowed control
// (QlError otherwise, and nothing is made): owned by it, without a name,
// with FGetParams rebuilt from the two raw parts of the owner's bound method
// pointer, filling the owner's client area, and with `nodeValue` kept. This
// is what SHOW_KMSXWH_List does, and the list-frame factory the maintenance
// window registers.
TFramKMSXWH_List* stdcall CreateKMSXWH_List(
    QObject* owner, qint32 nodeValue, void* getParamsCode, void* getParamsData);
