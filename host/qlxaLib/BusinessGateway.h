#pragma once

class BusinessService;

// The host's side of the business gateway: which business service
// `BussinessMethod`, `GetFormGrantFunc` and the host libraries' dictionaries
// and database date go to. The host installs its service at start and
// uninstalls it before the service goes; a test installs a scripted one.
// The gateway does not own the service.
namespace BusinessGateway {

// Installs `service` (nullptr uninstalls) and answers the one it replaces.
BusinessService* install(BusinessService* service);
void uninstall();
BusinessService* service();

// The outcome of a call made while no service is installed, or when the
// service failed in a way it did not report itself.
constexpr int kNoService = -1;
constexpr int kServiceFailed = -2;

} // namespace BusinessGateway
