#pragma once

#include <QUuid>
#include <QtPlugin>

// The COM base interface: every interface the host asks a window for begins
// with these three operations, in this order.
class IInterface
{
public:
    // HRESULT values of QueryInterface.
    static constexpr long kOk = 0;
    static constexpr long kNoInterface = static_cast<long>(0x80004002u - 0x100000000ll);

    // Stores in *object the interface asked for, or nullptr with kNoInterface.
    virtual long QueryInterface(const QUuid& iid, void** object) = 0;
    // Reference counting. A window counts nothing: its owner frees it, never
    // the last Release.
    virtual unsigned long AddRef() = 0;
    virtual unsigned long Release() = 0;

protected:
    ~IInterface() = default;
};

// What the host asks of a function window that has a navigator.
//
// A window offers it to the host through Qt's interface cast as well as
// through QueryInterface, so the host needs no C++ type information from the
// module:
//     if (auto* nav = qobject_cast<INavigatorWindow*>(window)) nav->RebuildNavigator();
class INavigatorWindow : public IInterface
{
public:
    static constexpr QUuid IID { 0x49ABFB68, 0x728E, 0x467A, 0x95, 0xFF, 0xFA, 0x0C, 0x04, 0x2D, 0xD4, 0xB4 };

    // The window's state for the host; a window with nothing to report
    // answers 0.
    virtual int GetState() = 0;
    // Rebuilds the navigator tree and opens its first list.
    virtual void RebuildNavigator() = 0;

protected:
    ~INavigatorWindow() = default;
};

#define INavigatorWindow_iid "{49ABFB68-728E-467A-95FF-FA0C042DD4B4}"
Q_DECLARE_INTERFACE(INavigatorWindow, INavigatorWindow_iid)
