// The pinyin table in memory: a height-balanced search tree of characters and their readings.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace vexa::pinyin {

// Room for a character's readings, terminator included.
constexpr std::size_t kReadingsRoom = 64;

struct PinyinNode {
    std::uint16_t ch;
    // Readings without tone, several joined by "*", "?" for a character without reading.
    wchar_t readings[kReadingsRoom];
    // 0 for a node without children, else one more than the greater height of its children.
    std::int32_t height;
    PinyinNode* left;
    PinyinNode* right;
};

class PinyinTree {
  public:
    // Room for nodeCapacity characters, all allocated at once; the tree never grows beyond.
    explicit PinyinTree(std::size_t nodeCapacity) { nodes_.reserve(nodeCapacity); }
    PinyinTree(const PinyinTree&) = delete;
    PinyinTree& operator=(const PinyinTree&) = delete;

    // Gives ch one more reading: a new node, or "*" and the reading after those it has.
    // A reading that does not fit whole into the node's room, or a new character beyond the
    // tree's capacity, is dropped (returns false).
    bool AddReading(std::uint16_t ch, std::wstring_view reading);

    // The node of ch, or null when the table does not list it. Never allocates.
    const PinyinNode* Find(wchar_t ch) const;

    const PinyinNode* root() const { return root_; }
    std::size_t size() const { return nodes_.size(); }

  private:
    // Never grows past its reserved capacity, so the links between nodes stay valid.
    std::vector<PinyinNode> nodes_;
    PinyinNode* root_ = nullptr;
};

}  // namespace vexa::pinyin
