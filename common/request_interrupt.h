// RequestInterrupt: lets a long phone job end the requests its thread has in flight, not
// only between them. While a RequestInterruptScope for it is active on a thread, every
// phone connection that thread opens (requests, bulk transfers, debug-bridge transfers) is
// known to it; Interrupt, from any thread, ends their waits at once as cancelled, and ends
// every connection the thread opens later the same way until Reset.
#pragma once

#include <memory>

#include "common/korlib_api.h"

class ChannelSet;

class KORLIB_API RequestInterrupt {
  public:
    RequestInterrupt();
    ~RequestInterrupt();
    RequestInterrupt(const RequestInterrupt&) = delete;
    RequestInterrupt& operator=(const RequestInterrupt&) = delete;

    void Interrupt();
    void Reset();
    bool IsInterrupted() const;

  private:
    friend class RequestInterruptScope;
    std::shared_ptr<ChannelSet> channels_;
};

// Binds the calling thread's new phone connections to the interrupt until it ends; scopes
// nest, the inner one wins.
class KORLIB_API RequestInterruptScope {
  public:
    explicit RequestInterruptScope(RequestInterrupt& interrupt);
    ~RequestInterruptScope();
    RequestInterruptScope(const RequestInterruptScope&) = delete;
    RequestInterruptScope& operator=(const RequestInterruptScope&) = delete;

  private:
    std::shared_ptr<ChannelSet> previous_;
};
