/*
 * Lets one thread end the waits of other threads' connections, through mutex-guarded sets of
 * channel pointers that the sets do not own. A ChannelMembership puts its channel into the job set
 * named by a thread-local pointer, and later into a session's set. RequestInterrupt ends the job
 * set; a wait that runs out of time ends the session's set.
 */
#include "korlib/connect/channel_set.h"

#include <algorithm>
#include <utility>

#include "common/korlib.h"
#include "common/request_interrupt.h"
#include "outside/jotter/jotter.h"

namespace {

// The job set of the thread (RequestInterruptScope); null without one.
thread_local std::shared_ptr<ChannelSet> threadJob;

}  // namespace

void ChannelSet::Join(InterruptibleChannel* channel) {
    std::lock_guard lock(mutex_);
    members_.push_back(channel);
    // The mutex is held during this call, so EndFromOutside must not call back into the same set:
    // the mutex is not recursive.
    if (ended_) {
        channel->EndFromOutside(*ended_);
    }
}

void ChannelSet::Leave(InterruptibleChannel* channel) {
    std::lock_guard lock(mutex_);
    members_.erase(std::remove(members_.begin(), members_.end(), channel), members_.end());
}

void ChannelSet::EndAll(ChannelEnd why) {
    std::lock_guard lock(mutex_);
    // After kLinkLost, a later kCancelled still hands kLinkLost to the members.
    if (!ended_) {
        ended_ = why;
    }
    for (InterruptibleChannel* channel : members_) {
        channel->EndFromOutside(*ended_);
    }
}

void ChannelSet::Reset() {
    std::lock_guard lock(mutex_);
    ended_.reset();
}

bool ChannelSet::Ended() const {
    std::lock_guard lock(mutex_);
    return ended_.has_value();
}

// The job comes from the constructing thread, so a channel made on a helper thread gets that
// thread's job or none.
ChannelMembership::ChannelMembership(InterruptibleChannel* channel)
    : channel_(channel), job_(threadJob) {
    if (job_) {
        job_->Join(channel_);
    }
}

void ChannelMembership::JoinSession(std::shared_ptr<ChannelSet> session) {
    if (session_) {
        session_->Leave(channel_);
    }
    session_ = std::move(session);
    if (session_) {
        session_->Join(channel_);
    }
}

void ChannelMembership::Leave() {
    // Dropping the pointers makes a second call, such as the destructor's, do nothing.
    if (job_) {
        job_->Leave(channel_);
        job_.reset();
    }
    if (session_) {
        session_->Leave(channel_);
        session_.reset();
    }
}

void ChannelMembership::ReportTimeout() {
    if (session_) {
        LoseSessionPhone(*session_);
    }
}

void LoseSessionPhone(ChannelSet& session) {
    if (!session.Ended()) {
        LOG_Error("[TSessionImpl] the phone stopped answering: the session is lost.%s:%d", __FILE__,
                  __LINE__);
    }
    korSetLastError(err_reply_timeout);
    session.EndAll(ChannelEnd::kLinkLost);
}

// --- RequestInterrupt ---

RequestInterrupt::RequestInterrupt() : channels_(std::make_shared<ChannelSet>()) {}

RequestInterrupt::~RequestInterrupt() = default;

void RequestInterrupt::Interrupt() {
    channels_->EndAll(ChannelEnd::kCancelled);
}

void RequestInterrupt::Reset() {
    channels_->Reset();
}

bool RequestInterrupt::IsInterrupted() const {
    return channels_->Ended();
}

// Keeps the outer job, so scopes nest: in scope B inside scope A new channels join B's job, and
// A's is back when B ends.
RequestInterruptScope::RequestInterruptScope(RequestInterrupt& interrupt)
    : previous_(std::exchange(threadJob, interrupt.channels_)) {}

RequestInterruptScope::~RequestInterruptScope() {
    threadJob = std::move(previous_);
}
