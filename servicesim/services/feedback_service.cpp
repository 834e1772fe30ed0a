/*
 * Accepts feedback forms by POST, keeps each with its content type, raw body and decoded fields,
 * and answers a fixed JSON status. The handler set up by Register appends under the mutex, and
 * Submissions returns a copy under the same mutex, so reading while requests arrive is possible.
 * The handler holds a bare this, so the service must outlive its use.
 */
#include "servicesim/services/feedback_service.h"

namespace vexa::servicesim {
namespace {

int HexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// Decodes once from left to right: a%2Bb+c becomes "a+b c", and the decoded plus is not turned
// into a space. A percent sign without two hex digits after it stays as it is.
std::string DecodeComponent(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            out += ' ';
        } else if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 &&
                   HexValue(text[i + 2]) >= 0) {
            out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

}  // namespace

std::map<std::string, std::string> DecodeForm(const std::string& body) {
    std::map<std::string, std::string> fields;
    std::size_t start = 0;
    // After the last pair start is one past the size, which ends the loop; an empty body makes one
    // pass and adds nothing.
    while (start <= body.size()) {
        std::size_t end = body.find('&', start);
        if (end == std::string::npos) {
            end = body.size();
        }
        const std::string pair = body.substr(start, end - start);
        if (!pair.empty()) {
            const std::size_t equals = pair.find('=');
            // Splitting comes before decoding, so an encoded & or = stays inside its value. A pair
            // without "=" becomes a name with an empty value.
            fields.emplace(DecodeComponent(pair.substr(0, equals)),
                           equals == std::string::npos ? std::string()
                                                       : DecodeComponent(pair.substr(equals + 1)));
        }
        start = end + 1;
    }
    return fields;
}

void FeedbackService::Register(ServiceRoutes& routes) {
    routes.AddInterface(
        "POST", kFeedbackInterface,
        [this](const ServiceRequest& request) {
            {
                std::lock_guard lock(mutex_);
                submissions_.push_back(
                    {request.Header("content-type"), request.body, DecodeForm(request.body)});
            }
            ServiceReply reply;
            reply.body = "{\"status\":1}";
            return reply;
        },
        kFeedbackPage);
}

std::vector<FeedbackService::Submission> FeedbackService::Submissions() const {
    std::lock_guard lock(mutex_);
    return submissions_;
}

}  // namespace vexa::servicesim
