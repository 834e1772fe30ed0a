// The probe of a link: one GET through libcurl, read only up to the end of the answer's
// headers. Only http and https, no proxy, no redirects, HTTP/1.1 (so that the status line
// carries its reason and header names keep their case), a connect and an overall time-out.
// Blocks: run it on a worker thread.
#pragma once

#include <string>

#include "app/pictures/online/probe_answer.h"

namespace vexa::pictures {

struct ProbeLimits {
    long connectSeconds = 5;
    long overallSeconds = 10;
};

ProbeResult ProbeLink(const std::string& address, const ProbeLimits& limits = {});

}  // namespace vexa::pictures
