// SharedText: an immutable wide text whose characters its holders share, so that a message
// and its entry in the conversation or draft list keep one copy of the message's text.
// Copying a SharedText counts one more holder; the characters are freed with the last one.
// Holders may live on different threads. An empty SharedText holds no block and reads as "".
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class SharedText {
  public:
    SharedText() noexcept = default;
    explicit SharedText(std::wstring_view text);
    SharedText(const SharedText& other) noexcept;
    SharedText(SharedText&& other) noexcept;
    SharedText& operator=(const SharedText& other) noexcept;
    SharedText& operator=(SharedText&& other) noexcept;
    ~SharedText();

    // Never null; valid while this holder keeps the text.
    const wchar_t* c_str() const noexcept;
    std::wstring_view View() const noexcept;
    std::size_t size() const noexcept { return block_ ? block_->length : 0; }
    bool empty() const noexcept { return block_ == nullptr; }
    std::wstring ToString() const { return std::wstring(View()); }

    friend bool operator==(const SharedText& a, const SharedText& b) noexcept {
        return a.block_ == b.block_ || a.View() == b.View();
    }
    friend bool operator==(const SharedText& a, std::wstring_view b) noexcept {
        return a.View() == b;
    }

  private:
    // The characters follow the block, nul-terminated.
    struct Block {
        std::atomic<std::uint32_t> holders;
        std::size_t length;
    };

    static const wchar_t* CharactersOf(const Block* block) noexcept {
        return reinterpret_cast<const wchar_t*>(block + 1);
    }
    void Release() noexcept;

    Block* block_ = nullptr;
};
