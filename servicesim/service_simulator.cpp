/*
 * Runs an HTTP server on its own thread and answers GET and POST from the routes that the services
 * register in the constructor. Serve turns the library's request into a ServiceRequest, logs it,
 * has the routed handler build a reply, and passes that to Send, which applies the fault in force
 * before anything goes out. A non-null server_ marks the simulator as started; Stop must wake
 * stalled answers before it joins the thread.
 */
#include "servicesim/service_simulator.h"

#include <httplib.h>

#include <algorithm>
#include <cctype>
#include <chrono>

namespace vexa::servicesim {
namespace {

// The lambda takes unsigned char because std::tolower does not accept the negative values that a
// plain char may hold.
std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// "http://host:port/path" → "/path"; other paths unchanged.
std::string OriginPath(const std::string& path, bool& absolute) {
    absolute = path.rfind("http://", 0) == 0;
    if (!absolute) {
        return path;
    }
    const auto slash = path.find('/', 7);
    return slash == std::string::npos ? "/" : path.substr(slash);
}

ServiceReply ErrorPage(int status) {
    return ServiceReply{status, "text/html; charset=utf-8",
                        "<html><body>" + std::to_string(status) + "</body></html>"};
}

}  // namespace

// Members are initialised in the order the class declares them, so options_ must stay before key_,
// and key_ before firmware_ and update_, which are built from it.
ServiceSimulator::ServiceSimulator(ServiceSimulatorOptions options)
    : options_(std::move(options)),
      key_(LoadSigningKey(options_.signingKeyPath.empty() ? DefaultSigningKeyPath()
                                                          : options_.signingKeyPath)),
      firmware_(key_),
      update_(key_) {
    account_.Register(routes_);
    firmware_.Register(routes_);
    store_.Register(routes_);
    storePages_.Register(routes_);
    update_.Register(routes_);
    feedback_.Register(routes_);
    downloads_.Register(routes_);
    wallpaperSite_.Register(routes_);
}

ServiceSimulator::~ServiceSimulator() {
    // Joins the serving thread, as destroying a joinable std::thread would end the program. Does
    // nothing when the server is not running.
    Stop();
}

bool ServiceSimulator::Start() {
    if (server_) {
        return true;
    }
    server_ = std::make_unique<httplib::Server>();
    server_->Get(".*", [this](const httplib::Request& in, httplib::Response& out) {
        Serve("GET", in, out);
    });
    server_->Post(".*", [this](const httplib::Request& in, httplib::Response& out) {
        Serve("POST", in, out);
    });
    // For port 0 the system picks the port and bind_to_any_port returns it, or a negative number
    // on failure, hence the test for > 0.
    const bool bound = options_.port == 0
                           ? (port_ = server_->bind_to_any_port(options_.address)) > 0
                           : server_->bind_to_port(options_.address, options_.port);
    if (!bound) {
        // Dropping the server lets a later Start try again instead of taking it for a running one.
        server_.reset();
        return false;
    }
    if (options_.port != 0) {
        port_ = options_.port;
    }
    // Cleared before the thread starts, because an earlier Stop left it true and a stalled answer
    // would then end at once.
    stopping_ = false;
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    // Stop must find the server running, or it would not end the accepting loop.
    while (!server_->is_running()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

void ServiceSimulator::Stop() {
    if (!server_) {
        return;
    }
    // The flag is set before Wake, which takes the mutex of the waiting answers: a waiter either
    // sees the flag in its check or is already waiting when the notice comes. Without this a
    // stalled answer would keep join from returning.
    stopping_ = true;
    faults_.Wake();
    server_->stop();
    if (thread_.joinable()) {
        thread_.join();
    }
    server_.reset();
}

// The port reads 0 until a Start has bound one when the options ask for a free port.
std::string ServiceSimulator::BaseAddress() const {
    return "http://" + options_.address + ":" + std::to_string(port_);
}

ServiceRequest ServiceSimulator::MakeRequest(const std::string& method,
                                             const httplib::Request& in) const {
    ServiceRequest request;
    request.method = method;
    request.path = OriginPath(in.path, request.viaProxy);
    request.target = in.target;
    for (const auto& [name, value] : in.params) {
        request.params.emplace(name, value);
    }
    for (const auto& [name, value] : in.headers) {
        // Lower-casing here is what lets Header find a name however the client wrote it.
        request.headers.emplace(Lower(name), value);
    }
    request.body = in.body;
    request.baseAddress = BaseAddress();
    return request;
}

ServiceReply ServiceSimulator::Answer(const ServiceRequest& request) const {
    const ServiceHandler handler = routes_.Find(request);
    return handler ? handler(request) : ErrorPage(404);
}

void ServiceSimulator::Serve(const std::string& method, const httplib::Request& in,
                             httplib::Response& out) {
    // The services answer a "Range" header themselves (or, on purpose, ignore it): the
    // server must not cut their answers once more.
    const_cast<httplib::Request&>(in).ranges.clear();
    const ServiceRequest request = MakeRequest(method, in);
    // Logged before it is answered, so a test can see a request whose answer stalls. The handler
    // runs even when a fault then replaces its reply, so its effects on the service remain.
    log_.Add(request);
    Send(request, Answer(request), out);
}

void ServiceSimulator::Send(const ServiceRequest& request, ServiceReply reply,
                            httplib::Response& out) {
    // One copy of the switches decides the whole answer; a later change matters only to an answer
    // that is stalling.
    const FaultSwitches switches = faults_.Get();
    const Fault fault = switches.AppliesTo(request.target) ? switches.fault : Fault::kNone;
    switch (fault) {
        case Fault::kNone:
            break;
        case Fault::kPartial206:
            reply.status = 206;
            break;
        case Fault::kNotFound404:
            // Replaces the entire reply, so the handler's headers and shared body are dropped as
            // well.
            reply = ErrorPage(404);
            break;
        case Fault::kError500:
            reply = ErrorPage(500);
            break;
        case Fault::kEmptyBody:
            reply.body.clear();
            // The shared body must go too, since it would be sent in place of the emptied one.
            // Status and headers stay as the handler set them.
            reply.shared.reset();
            break;
        case Fault::kClose:
        case Fault::kStall: {
            if (reply.shared) {
                reply.body = reply.shared->substr(reply.sharedOffset, reply.sharedLength);
            }
            // The whole length is announced, half the body goes out, and then the answer
            // breaks off (after a stall, when asked for one).
            auto body = std::make_shared<std::string>(std::move(reply.body));
            // At least two bytes are needed for a half that is neither empty nor whole. A body of
            // 5 announces 5 and sends 2; an empty one becomes two spaces and sends one.
            if (body->size() < 2) {
                body->resize(2, ' ');
            }
            out.status = reply.status;
            const std::string target = request.target;
            // The provider runs after Send has returned, so it holds the body by shared pointer
            // and the target by value. The reply's further headers are not sent on this path.
            out.set_content_provider(body->size(), reply.contentType,
                                     [this, body, fault, target](std::size_t offset, std::size_t,
                                                                 httplib::DataSink& sink) {
                                         // The first call comes with offset 0 and sends the half;
                                         // the next comes with the offset moved on and returns
                                         // false, which makes the server give up the connection. A
                                         // released stall ends the same way, without the second
                                         // half.
                                         if (offset == 0) {
                                             sink.write(body->data(), body->size() / 2);
                                             return true;
                                         }
                                         if (fault == Fault::kStall) {
                                             faults_.WaitWhileStalled(
                                                 target, [this] { return stopping_.load(); });
                                         }
                                         return false;
                                     });
            return;
        }
    }
    out.status = reply.status;
    for (const auto& [name, value] : reply.headers) {
        out.set_header(name, value);
    }
    if (!reply.shared) {
        out.set_content(reply.body, reply.contentType);
        if (reply.lowerCaseContentType) {
            // set_content has stored the type under the usual spelling. The header map ignores
            // case when it looks up names, so the old entry is erased before the lower-case one is
            // added.
            out.headers.erase("Content-Type");
            out.headers.emplace("content-type", reply.contentType);
        }
        return;
    }
    // The lambdas below keep this pointer, so the bytes live until the answer is sent even if the
    // service lets go of them.
    const std::shared_ptr<const std::string> shared = reply.shared;
    const std::size_t from = reply.sharedOffset;
    if (reply.chunked) {
        const std::size_t length = reply.sharedLength;
        out.set_chunked_content_provider(
            reply.contentType, [shared, from, length](std::size_t offset, httplib::DataSink& sink) {
                constexpr std::size_t kPiece = 64 * 1024;
                // offset counts from the start of the slice, not of *shared. A slice of 100 KiB
                // goes out as 64 and 36 KiB, and the call after that ends the chunks with done().
                if (offset >= length) {
                    sink.done();
                    return true;
                }
                return sink.write(shared->data() + from + offset,
                                  std::min(length - offset, kPiece));
            });
        return;
    }
    out.set_content_provider(
        reply.sharedLength, reply.contentType,
        [shared, from](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
            constexpr std::size_t kPiece = 256 * 1024;
            // length is what remains of the announced size, and the server calls again until all
            // of it is sent: 600 KiB goes out as 256, 256 and 88.
            return sink.write(shared->data() + from + offset, std::min(length, kPiece));
        });
}

}  // namespace vexa::servicesim
