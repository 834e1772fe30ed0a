/*
 * Keeps each text in one heap block, a counted header with the characters right behind it, and
 * passes pointers to it between holders. Moving hands the pointer over without touching the count;
 * Release lowers the count and frees the block at zero.
 */
#include "korlib/data/shared_text.h"

#include <cstring>
#include <new>

SharedText::SharedText(std::wstring_view text) {
    if (text.empty()) {
        return;
    }
    // The extra character is the terminator, so a text of 2 takes the header and 3 wide
    // characters. Raw memory is why Release runs the destructor and the delete separately.
    void* memory = ::operator new(sizeof(Block) + (text.size() + 1) * sizeof(wchar_t));
    block_ = new (memory) Block{{1}, text.size()};
    auto* characters = const_cast<wchar_t*>(CharactersOf(block_));
    std::memcpy(characters, text.data(), text.size() * sizeof(wchar_t));
    characters[text.size()] = L'\0';
}

SharedText::SharedText(const SharedText& other) noexcept : block_(other.block_) {
    if (block_) {
        // Relaxed order is enough, as the source holder keeps the block alive meanwhile.
        block_->holders.fetch_add(1, std::memory_order_relaxed);
    }
}

SharedText::SharedText(SharedText&& other) noexcept : block_(other.block_) {
    other.block_ = nullptr;
}

SharedText& SharedText::operator=(const SharedText& other) noexcept {
    if (this != &other) {
        SharedText copy(other);
        *this = std::move(copy);
    }
    return *this;
}

SharedText& SharedText::operator=(SharedText&& other) noexcept {
    if (this != &other) {
        Release();
        block_ = other.block_;
        other.block_ = nullptr;
    }
    return *this;
}

SharedText::~SharedText() {
    Release();
}

const wchar_t* SharedText::c_str() const noexcept {
    return block_ ? CharactersOf(block_) : L"";
}

std::wstring_view SharedText::View() const noexcept {
    return block_ ? std::wstring_view(CharactersOf(block_), block_->length) : std::wstring_view();
}

void SharedText::Release() noexcept {
    // The ordering makes every other holder's use of the block happen before it is freed.
    if (block_ && block_->holders.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        block_->~Block();
        ::operator delete(block_);
    }
    block_ = nullptr;
}
