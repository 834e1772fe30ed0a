// What the contact file benchmarks share: the peak resident memory of the process, the
// phone book contact every benchmark starts from, and a scratch file of the process's own.
#pragma once

#include <sys/resource.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "common/contact.h"
#include "platform/base/text_convert.h"

namespace vexa::bench {

// The process's peak resident size so far (it only grows).
inline double PeakResidentMiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;  // ru_maxrss is in KiB
}

// Contact number i of a phone book: most with a mobile number and a few items; every second
// one with a work number and an e-mail address, every fifth one with a company, an address
// and a birthday.
inline std::unique_ptr<Contact> SampleContact(int i) {
    static const wchar_t* const families[] = {L"张", L"王", L"李", L"赵", L"Smith"};
    auto c = std::make_unique<Contact>();
    const std::wstring n = std::to_wstring(i);
    c->SetName(name_family, families[i % 5]);
    c->SetName(name_given, (L"名" + n).c_str());
    c->AddPhone(phone_mobile, nullptr, (L"138" + n).c_str(), nullptr);
    if (i % 2 == 0) {
        c->AddPhone(phone_work, nullptr, (L"0755" + n).c_str(), nullptr);
        c->AddEmail(email_home, nullptr, (L"user" + n + L"@example.com").c_str(), nullptr);
    }
    if (i % 5 == 0) {
        c->SetOrganize(L"示例公司, 深圳", L"工程师", L"研发");
        c->AddAddress(address_home, nullptr, L"科技路 1号", L"深圳", L"广东", L"518000", L"中国",
                      nullptr);
        c->SetBirthday(L"1990-05-06");
    }
    return c;
}

// A file in /tmp named after the benchmark and this process.
inline std::wstring ScratchFilePath(const std::string& name, const std::string& extension) {
    return text::Utf8ToWide("/tmp/" + name + "_" + std::to_string(getpid()) + extension);
}

}  // namespace vexa::bench
