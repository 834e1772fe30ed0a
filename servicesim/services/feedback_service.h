// The web site's feedback interface "/index.php?q=interface/zufeedback/index": takes the
// feedback form as an HTTP POST (application/x-www-form-urlencoded, UTF-8) and answers a short
// text. Every submission is kept with its fields decoded, for tests to read.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "servicesim/service_routes.h"

namespace vexa::servicesim {

inline constexpr char kFeedbackPage[] = "/index.php";
inline constexpr char kFeedbackInterface[] = "interface/zufeedback/index";

// The fields of an urlencoded form ("+" and "%XX" decoded); a repeated name keeps its first.
std::map<std::string, std::string> DecodeForm(const std::string& body);

class FeedbackService {
  public:
    struct Submission {
        std::string contentType;
        std::string body;
        std::map<std::string, std::string> fields;
    };

    void Register(ServiceRoutes& routes);
    std::vector<Submission> Submissions() const;

  private:
    mutable std::mutex mutex_;
    std::vector<Submission> submissions_;
};

}  // namespace vexa::servicesim
