/*
 * Builds the bytes of each kind of push by encoding a body where there is one and passing it to
 * EncodePush, which puts the header in front. Nothing is sent here; the caller gets the whole
 * package as a string.
 */
#include "phonesim/push_packages.h"

#include "common/phone_modules.h"
#include "phonesim/wire_codec.h"

namespace vexa::phonesim {

std::string EncodePush(std::uint8_t operation, std::uint32_t count, std::string_view body) {
    FrameHeader header;
    header.module = module_agent;
    header.operation = operation;
    // The length counts the header too: a call event, with its empty body, announces exactly
    // kFrameHeaderSize.
    header.length = kFrameHeaderSize + body.size();
    header.status = 1;
    header.count = count;
    return EncodeFrameHeader(header).append(body);
}

std::string EncodeCallEventPush(bool begins) {
    return EncodePush(begins ? kPushCallBegins : kPushCallEnds, 0, {});
}

std::string EncodeShortMessagePush(const ShortMessagePush& message) {
    // The order of these calls is the byte order of the body.
    const std::string body = WireWriter()
                                 .Int64(message.id)
                                 .Int64(message.date)
                                 .Byte(message.readFlag)
                                 .Byte(message.status)
                                 .Byte(0)
                                 .Byte(0)
                                 .Text(message.number)
                                 .Text(message.text)
                                 .Take();
    return EncodePush(kPushShortMessage, 1, body);
}

std::string EncodeTextPush(std::string_view text) {
    return EncodePush(kPushText, 1, WireWriter().Text(text).Take());
}

}  // namespace vexa::phonesim
