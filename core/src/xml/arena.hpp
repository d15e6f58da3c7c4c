#pragma once

// The block arena of a parsed document. Everything a tree holds is allocated here, so a parse
// makes a handful of allocations whatever the number of elements, and the whole tree is freed
// at once with its document.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <new>

#include "brenmoorwick/xml.hpp"

namespace brenmoorwick {

struct XmlDocument::Block {
    Block* next;
    std::size_t capacity;  // bytes of storage after this header

    char* storage() { return reinterpret_cast<char*>(this + 1); }
};

inline void free_xml_blocks(XmlDocument::Block* block) {
    while (block != nullptr) {
        XmlDocument::Block* next = block->next;
        ::operator delete(block);
        block = next;
    }
}

class XmlArena {
  public:
    explicit XmlArena(std::size_t first_capacity) : next_capacity_(first_capacity) {}
    XmlArena(const XmlArena&) = delete;
    XmlArena& operator=(const XmlArena&) = delete;
    ~XmlArena() { free_xml_blocks(head_); }

    // `align` is a power of two no larger than the alignment of a block's storage.
    char* allocate(std::size_t bytes, std::size_t align) {
        if (cursor_ != nullptr) {
            const std::size_t pad = static_cast<std::size_t>(
                (align - reinterpret_cast<std::uintptr_t>(cursor_) % align) % align);
            const auto room = static_cast<std::size_t>(end_ - cursor_);
            if (pad <= room && bytes <= room - pad) {
                char* p = cursor_ + pad;
                cursor_ = p + bytes;
                return p;
            }
        }
        add_block(bytes);
        char* p = cursor_;
        cursor_ += bytes;
        return p;
    }

    template <class T>
    T* allocate_array(std::size_t count) {
        static_assert(alignof(T) <= alignof(XmlDocument::Block));
        return reinterpret_cast<T*>(allocate(count * sizeof(T), alignof(T)));
    }

    // Hands the blocks to the document that will own them.
    XmlDocument::Block* release() {
        XmlDocument::Block* head = head_;
        head_ = nullptr;
        cursor_ = end_ = nullptr;
        return head;
    }

  private:
    // Each block is at least as large as all before it together, so a document of any size
    // takes few blocks and wastes at most about half of the last one.
    void add_block(std::size_t bytes) {
        const std::size_t capacity = std::max(bytes, next_capacity_);
        auto* block =
            static_cast<XmlDocument::Block*>(::operator new(sizeof(XmlDocument::Block) + capacity));
        block->next = head_;
        block->capacity = capacity;
        head_ = block;
        cursor_ = block->storage();
        end_ = cursor_ + capacity;
        next_capacity_ = capacity * 2;
    }

    XmlDocument::Block* head_ = nullptr;
    char* cursor_ = nullptr;
    char* end_ = nullptr;
    std::size_t next_capacity_;
};

// The one place that joins a finished tree to its storage.
class XmlDocumentBuilder {
  public:
    static XmlDocument make(const XmlElement& root, XmlArena& arena) {
        XmlDocument document;
        static_cast<XmlElement&>(document) = root;
        document.blocks_ = arena.release();
        return document;
    }
};

}  // namespace brenmoorwick
