/*
 * Passes one stream's data between the service that uses it and the connection that receives the
 * host's messages. Deliver, Acknowledge and EndByHost change the state under mutex_ and signal
 * changed_, on which Read and Write wait. Messages are sent only after mutex_ is released, so a
 * slow send does not block the connection's side. StreamReader cuts the pieces that Read returns
 * into the sizes a service asks for.
 */
#include "phonesim/adb/adb_stream.h"

#include <algorithm>
#include <cstring>

namespace vexa::phonesim::adb {

Stream::Stream(MessageSender& sender, std::uint32_t localId, std::uint32_t remoteId)
    : sender_(sender), localId_(localId), remoteId_(remoteId) {}

bool Stream::Read(std::string* piece) {
    bool acknowledge;
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return !inbox_.empty() || endedByHost_ || closed_; });
        // Tested before the end flags, so pieces that arrived before the end are still handed out.
        if (inbox_.empty()) {
            return false;
        }
        *piece = std::move(inbox_.front());
        inbox_.pop_front();
        acknowledge = !endedByHost_ && !closed_;
    }
    if (acknowledge) {
        sender_.SendMessage(Command::Okay, localId_, remoteId_, {});
    }
    return true;
}

bool Stream::Write(std::string_view bytes) {
    const std::size_t limit = sender_.maxPayload();
    while (!bytes.empty()) {
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [&] { return !writeInFlight_ || endedByHost_ || closed_; });
            if (endedByHost_ || closed_) {
                return false;
            }
            // Set before the send, because the OKAY may arrive before SendMessage returns; set
            // afterwards, it would overwrite the acknowledgement and block the next write.
            writeInFlight_ = true;
        }
        // With a limit of 4096, 10000 bytes go out as 4096, 4096 and 1808.
        const std::string_view piece = bytes.substr(0, limit);
        if (!sender_.SendMessage(Command::Write, localId_, remoteId_, piece)) {
            EndByHost();
            return false;
        }
        bytes.remove_prefix(piece.size());
    }
    // The last piece may still be unacknowledged here; the next Write waits for its OKAY.
    return true;
}

void Stream::Close() {
    bool tellHost;
    {
        std::lock_guard lock(mutex_);
        if (closed_) {
            return;
        }
        closed_ = true;
        // Decided under the lock together with closed_, so at most one CLSE is sent from here.
        tellHost = !endedByHost_;
    }
    changed_.notify_all();
    if (tellHost) {
        sender_.SendMessage(Command::Close, localId_, remoteId_, {});
    }
}

void Stream::Deliver(std::string data) {
    {
        std::lock_guard lock(mutex_);
        if (endedByHost_ || closed_) {
            return;
        }
        inbox_.push_back(std::move(data));
    }
    changed_.notify_all();
}

void Stream::Acknowledge() {
    {
        std::lock_guard lock(mutex_);
        writeInFlight_ = false;
    }
    changed_.notify_all();
}

void Stream::EndByHost() {
    {
        std::lock_guard lock(mutex_);
        endedByHost_ = true;
    }
    changed_.notify_all();
}

bool StreamReader::ReadExact(char* out, std::size_t size) {
    while (size > 0) {
        // Bytes left in the buffer serve the next call, so reading the stream directly in between
        // would take data out of order. An empty piece just leads to another Read.
        if (offset_ == buffer_.size()) {
            buffer_.clear();
            offset_ = 0;
            if (!stream_.Read(&buffer_)) {
                return false;
            }
            continue;
        }
        const std::size_t take = std::min(size, buffer_.size() - offset_);
        std::memcpy(out, buffer_.data() + offset_, take);
        offset_ += take;
        out += take;
        size -= take;
    }
    return true;
}

bool StreamReader::ReadExact(std::size_t size, std::string* out) {
    // When the stream ends early, out keeps its full size with only the front filled.
    out->resize(size);
    return ReadExact(out->data(), size);
}

}  // namespace vexa::phonesim::adb
