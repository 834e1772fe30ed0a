// The maker's web services, stood in for on a loopback address: an HTTP server (cpp-httplib)
// that answers from sample data, logs every request and misbehaves on request.
//
// Adding a service: write services/<name>_service.{h,cpp} with a class that keeps its sample
// data and has `void Register(ServiceRoutes&)` adding its routes (see FirmwareService), then
// give ServiceSimulator a member of it, an accessor for tests, and one Register call in the
// constructor. Every request passes the request log and the fault switches before it reaches a
// handler; a handler only builds its answer.
//
// The simulator also serves as an HTTP proxy for requests to itself: an absolute-form target
// ("GET http://127.0.0.1:<port>/...") is answered like the plain one and logged with viaProxy
// and its "proxy-authorization" header, so that tests see what a client sends to its proxy.
#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "servicesim/fault_switches.h"
#include "servicesim/request_log.h"
#include "servicesim/service_routes.h"
#include "servicesim/services/account_service.h"
#include "servicesim/services/download_service.h"
#include "servicesim/services/feedback_service.h"
#include "servicesim/services/firmware_service.h"
#include "servicesim/services/store_pages_service.h"
#include "servicesim/services/store_service.h"
#include "servicesim/services/update_service.h"
#include "servicesim/services/wallpaper_site_service.h"
#include "servicesim/signing_key.h"

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace vexa::servicesim {

struct ServiceSimulatorOptions {
    std::string address = "127.0.0.1";
    int port = 0;  // 0: a free port
    // The key that signs the offered packages; empty: the build tree's test key.
    std::string signingKeyPath;
};

class ServiceSimulator {
  public:
    explicit ServiceSimulator(ServiceSimulatorOptions options = {});
    ~ServiceSimulator();  // stops the server
    ServiceSimulator(const ServiceSimulator&) = delete;
    ServiceSimulator& operator=(const ServiceSimulator&) = delete;

    // Binds the address and serves on a thread of its own. False when it cannot bind.
    bool Start();
    // Ends the server, releasing answers that stall.
    void Stop();

    int Port() const { return port_; }
    // "http://address:port"
    std::string BaseAddress() const;
    // The public half of the signing key; nothing without a key.
    const std::optional<SigningKey>& Key() const { return key_; }

    RequestLog& Log() { return log_; }
    FaultControl& Faults() { return faults_; }
    ServiceRoutes& Routes() { return routes_; }

    AccountService& Account() { return account_; }
    FirmwareService& Firmware() { return firmware_; }
    StoreService& Store() { return store_; }
    StorePagesService& StorePages() { return storePages_; }
    UpdateService& Update() { return update_; }
    FeedbackService& Feedback() { return feedback_; }
    DownloadService& Downloads() { return downloads_; }
    WallpaperSiteService& WallpaperSite() { return wallpaperSite_; }

  private:
    void Serve(const std::string& method, const httplib::Request& in, httplib::Response& out);
    ServiceRequest MakeRequest(const std::string& method, const httplib::Request& in) const;
    ServiceReply Answer(const ServiceRequest& request) const;
    void Send(const ServiceRequest& request, ServiceReply reply, httplib::Response& out);

    ServiceSimulatorOptions options_;
    std::optional<SigningKey> key_;
    RequestLog log_;
    FaultControl faults_;
    ServiceRoutes routes_;
    AccountService account_;
    FirmwareService firmware_;
    StoreService store_;
    StorePagesService storePages_;
    UpdateService update_;
    FeedbackService feedback_;
    DownloadService downloads_;
    WallpaperSiteService wallpaperSite_;

    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    std::atomic<bool> stopping_{false};
    int port_ = 0;
};

}  // namespace vexa::servicesim
