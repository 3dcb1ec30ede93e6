// The module's main unit: its two exports, and its start and stop.
#include "framework/qlPubUtils.h"
#include "kmsxwh/qlKMSXWH_Container.h"
#include "kmsxwh/qlKMSXWH_List.h"
#include "platform/core/Errors.h"
#include "platform/core/Stdcall.h"
#include "platform/widgets/Application.h"

#include <QCoreApplication>

#include <exception>

#define QL_MODULE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Start and stop. Loading a library cannot fail from its start-up code here,
// so an error of the start is kept and raised to the host by each export in
// place of a window: the host's handler reports it, and the host runs on.
class ModuleLifetime
{
public:
    ModuleLifetime()
    {
        try {
            if (!QCoreApplication::instance())
                throw QlError(QStringLiteral("qlKMSXWH: 宿主程序的应用对象还不存在。"));
            AttachGlobalMemory(Application()->Handle());
        } catch (...) {
            m_startError = std::current_exception();
        }
    }
    ~ModuleLifetime() { DetachGlobalMemory(); }

    void checkStarted() const
    {
        if (m_startError)
            std::rethrow_exception(m_startError);
    }

private:
    std::exception_ptr m_startError;
};

const ModuleLifetime lifetime;

} // namespace

// Creates the maintenance window, owned by the host's application object; the
// host shows, docks and frees it. The first two arguments are not used.
QL_MODULE_EXPORT TFrmKMSXWH_Container* stdcall Show_KMSXWH(
    const char16_t* /*caller-owned*/, qint32, qint32* result)
{
    lifetime.checkStarted();
    if (result)
        *result = 0;
    // Its creation handler has run when the host gets it.
    return TForm::Create<TFrmKMSXWH_Container>(Application());
}

// Creates a record list owned by and filling `owner`, with the owner's
// builder of its parameter document given as the two raw parts of a bound
// method pointer. The list loads when its owner asks it to.
QL_MODULE_EXPORT TBaseListFrame* stdcall SHOW_KMSXWH_List(
    QObject* owner, qint32 nodeValue, void* getParamsCode, void* getParamsData)
{
    lifetime.checkStarted();
    return CreateKMSXWH_List(owner, nodeValue, getParamsCode, getParamsData);
}
