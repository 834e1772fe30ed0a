// ChannelSet: phone connections in flight whose waits another thread may end. A session
// keeps one for every channel it made, ended at once when the phone stops answering; a job
// keeps one for the connections its thread opens (RequestInterrupt), ended on a cancel.
// Once a set has ended, every channel that joins it later ends as it joins, until Reset.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

// Why a wait is ended from outside.
enum class ChannelEnd {
    kCancelled,  // the job was cancelled: the wait ends as cancelled
    kLinkLost,   // the phone stopped answering: the wait ends as timed out
};

// A connection whose wait and sends may be ended from another thread.
class InterruptibleChannel {
  public:
    // Any thread; safe while the owner waits or sends. Ends the owner's wait with the
    // reason's result unless it had one already.
    virtual void EndFromOutside(ChannelEnd why) = 0;

  protected:
    ~InterruptibleChannel() = default;
};

class ChannelSet {
  public:
    void Join(InterruptibleChannel* channel);
    // Waits while EndAll is ending the channel, so that it is never ended once it left.
    void Leave(InterruptibleChannel* channel);
    // Ends every member, and every one that joins until Reset. The first reason stays.
    void EndAll(ChannelEnd why);
    void Reset();
    bool Ended() const;

  private:
    mutable std::mutex mutex_;
    std::vector<InterruptibleChannel*> members_;
    std::optional<ChannelEnd> ended_;
};

// The sets one channel belongs to: the job set of the thread that made it, and the set of
// the session that made it. Leave before the channel's state goes.
class ChannelMembership {
  public:
    // Joins the job set of the calling thread, when it has one.
    explicit ChannelMembership(InterruptibleChannel* channel);
    ~ChannelMembership() { Leave(); }
    ChannelMembership(const ChannelMembership&) = delete;
    ChannelMembership& operator=(const ChannelMembership&) = delete;

    void JoinSession(std::shared_ptr<ChannelSet> session);
    void Leave();
    // The channel's wait ran out: the session's phone counts as gone, and every other
    // channel of the session ends.
    void ReportTimeout();

  private:
    InterruptibleChannel* channel_;
    std::shared_ptr<ChannelSet> job_;
    std::shared_ptr<ChannelSet> session_;
};

// The phone of the session whose channels these are stopped answering: logged once, the
// last error becomes err_reply_timeout, and every channel of the session ends.
void LoseSessionPhone(ChannelSet& session);
