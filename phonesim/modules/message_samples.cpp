/*
 * Supplies the sample messages' texts and peer numbers; a number depends on the peer's index
 * alone, a text on the random engine's next draw.
 */
#include "phonesim/modules/message_samples.h"

#include <array>
#include <cstdio>

namespace vexa::phonesim {
namespace {

constexpr std::array<const char*, 16> kTexts = {
    "你好，今天下午三点开会。",
    "收到，谢谢！",
    "晚上一起吃饭吗？",
    "我到楼下了",
    "明天见",
    "快递已放在门卫室，请及时领取。",
    "您的验证码是 482913，五分钟内有效。",
    "好的;稍后回复",
    "Running late, be there in 10 minutes.",
    "Happy birthday! 🎂",
    "周末去爬山吧",
    "文件已经发到你邮箱了，请查收",
    "OK",
    "路上注意安全",
    "本月话费账单已出，请登录查看。",
    "Call me when you are free.",
};

}  // namespace

// Peer 0 gives "+8613010000000" and peer 1 "14112654435". The remainder keeps the subscriber part
// between 10000000 and 99999998, so it has eight digits.
std::string SamplePeerNumber(int peer) {
    // Spread over the mobile ranges; every seventh written with the country prefix.
    const unsigned long long subscriber =
        10000000ULL + static_cast<unsigned long long>(peer) * 2654435ULL % 89999999ULL;
    char number[32];
    std::snprintf(number, sizeof number, "%s1%d%d%08llu", peer % 7 == 0 ? "+86" : "", 3 + peer % 7,
                  peer % 10, subscriber);
    return number;
}

std::string SampleRandom::Text() {
    return kTexts[Below(static_cast<std::uint32_t>(kTexts.size()))];
}

}  // namespace vexa::phonesim
