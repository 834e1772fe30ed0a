/*
 * Keeps the characters in an AVL tree whose nodes lie in one vector and are linked by plain
 * pointers into it. Adding a reading looks the character up first: a hit appends to its readings
 * in place, a miss takes the next slot of the vector and hangs it in as a leaf, and every node on
 * the way back up is rebalanced. Lookups follow the same links in a loop and change nothing.
 */
#include "pinyin/pinyin_tree.h"

#include <algorithm>

namespace vexa::pinyin {
namespace {

// An absent child counts as -1, so a leaf comes out as 1 + max(-1, -1) = 0.
int HeightOf(const PinyinNode* node) {
    return node ? node->height : -1;
}

void UpdateHeight(PinyinNode* node) {
    node->height = 1 + std::max(HeightOf(node->left), HeightOf(node->right));
}

PinyinNode* RotateRight(PinyinNode* node) {
    PinyinNode* top = node->left;
    node->left = top->right;
    top->right = node;
    // node is now a child of top, so its height must be settled first: the height of top is
    // computed from it.
    UpdateHeight(node);
    UpdateHeight(top);
    return top;
}

PinyinNode* RotateLeft(PinyinNode* node) {
    PinyinNode* top = node->right;
    node->right = top->left;
    top->left = node;
    UpdateHeight(node);
    UpdateHeight(top);
    return top;
}

// Restores the balance of a subtree whose children differ in height by at most two.
PinyinNode* Rebalance(PinyinNode* node) {
    UpdateHeight(node);
    const int balance = HeightOf(node->left) - HeightOf(node->right);
    if (balance > 1) {
        // When the inner grandchild is the higher one, a single rotation would only move the
        // excess to the other side. After adding 3, 1 and 2, node 1 is first turned left under 2,
        // then 3 is turned right, and 2 ends on top.
        if (HeightOf(node->left->left) < HeightOf(node->left->right)) {
            node->left = RotateLeft(node->left);
        }
        return RotateRight(node);
    }
    if (balance < -1) {
        if (HeightOf(node->right->right) < HeightOf(node->right->left)) {
            node->right = RotateRight(node->right);
        }
        return RotateLeft(node);
    }
    return node;
}

// The recursion is as deep as the tree is high: about 20 levels for the whole table.
PinyinNode* Insert(PinyinNode* subtree, PinyinNode* fresh) {
    if (!subtree) {
        return fresh;
    }
    // Equal characters do not get here, since AddReading extends the existing node instead.
    if (fresh->ch < subtree->ch) {
        subtree->left = Insert(subtree->left, fresh);
    } else {
        subtree->right = Insert(subtree->right, fresh);
    }
    return Rebalance(subtree);
}

std::size_t LengthOf(const wchar_t* readings) {
    return std::wstring_view(readings).size();
}

// Shared by the const and non-const lookups.
template <typename Node>
Node* Descend(Node* node, wchar_t ch) {
    if (static_cast<std::uint32_t>(ch) > 0xFFFF) {
        return nullptr;  // the table holds 16-bit characters only
    }
    while (node && node->ch != ch) {
        node = ch < node->ch ? node->left : node->right;
    }
    return node;
}

}  // namespace

bool PinyinTree::AddReading(std::uint16_t ch, std::wstring_view reading) {
    if (PinyinNode* node = Descend(root_, ch)) {
        const std::size_t used = LengthOf(node->readings);
        // The new length must stay below 64 to leave room for the terminator: after 60 characters
        // a reading of 2 still fits (63), one of 3 does not (64).
        if (used + 1 + reading.size() >= kReadingsRoom) {
            return false;
        }
        node->readings[used] = L'*';
        std::copy(reading.begin(), reading.end(), node->readings + used + 1);
        node->readings[used + 1 + reading.size()] = L'\0';
        return true;
    }
    // At full capacity emplace_back would move the nodes and leave every link dangling, so the
    // character is refused.
    if (reading.size() >= kReadingsRoom || nodes_.size() == nodes_.capacity()) {
        return false;
    }
    PinyinNode& node = nodes_.emplace_back();
    node.ch = ch;
    std::copy(reading.begin(), reading.end(), node.readings);
    node.readings[reading.size()] = L'\0';
    node.height = 0;
    node.left = nullptr;
    node.right = nullptr;
    root_ = Insert(root_, &node);
    return true;
}

const PinyinNode* PinyinTree::Find(wchar_t ch) const {
    return Descend(static_cast<const PinyinNode*>(root_), ch);
}

}  // namespace vexa::pinyin
