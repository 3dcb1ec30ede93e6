#include "kmsxwh/qlKMSXWH_List.h"

#include "platform/core/Errors.h"

TFramKMSXWH_List::TFramKMSXWH_List(QWidget* owner) : TFrame(owner)
{
    setObjectName(QStringLiteral("FramKMSXWH_List"));
}

TFramKMSXWH_List* stdcall CreateKMSXWH_List(
    QObject* owner, qint32 nodeValue, void* getParamsCode, void* getParamsData)
{
    auto* parent = qobject_cast<QWidget*>(owner);
    if (!parent)
        throw QlError(QStringLiteral("科目筛选维护列表只能放在窗口控件中。"));
    auto* frame = new TFramKMSXWH_List(parent);
    frame->setObjectName(QString());
    frame->FGetParams = TGetParamsEvent::fromRaw(getParamsCode, getParamsData);
    frame->SetParent(parent);
    frame->SetAlign(alClient);
    frame->FNodeValue = nodeValue;
    return frame;
}
