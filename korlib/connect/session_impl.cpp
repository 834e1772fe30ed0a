#include "korlib/connect/session_impl.h"

#include "outside/jotter/jotter.h"

TSessionImpl::TSessionImpl(std::wstring serial, std::optional<std::string> phoneAddress)
    : serial_(std::move(serial)), phoneAddress_(std::move(phoneAddress)) {}

TSessionImpl::~TSessionImpl() = default;

std::unique_ptr<TSessionImpl> TSessionImpl::ForUsb(std::wstring serial) {
    return std::unique_ptr<TSessionImpl>(new TSessionImpl(std::move(serial), std::nullopt));
}

std::unique_ptr<TSessionImpl> TSessionImpl::ForWifi(std::string phoneAddress) {
    return std::unique_ptr<TSessionImpl>(new TSessionImpl({}, std::move(phoneAddress)));
}

bool TSessionImpl::OpenUsb(int*) {
    LOG_Error("[TSessionImpl] the USB open sequence is not available. %s:%d", __FILE__, __LINE__);
    return false;
}

bool TSessionImpl::OpenWifi() {
    LOG_Error("[TSessionImpl] the Wi-Fi open sequence is not available. %s:%d", __FILE__, __LINE__);
    return false;
}
