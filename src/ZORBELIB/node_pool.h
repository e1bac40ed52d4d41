#pragma once

#include <cstddef>
#include <memory>
#include <new>

namespace Corrobane {

// Freed nodes of one size, kept for reuse; frees them when it goes.
struct NodeFreeList {
    void* head = nullptr;       // first free node; each free node holds the next
    std::size_t nodeSize = 0;   // the size pooled (set by the first single allocation)

    NodeFreeList() = default;
    NodeFreeList(const NodeFreeList&) = delete;
    NodeFreeList& operator=(const NodeFreeList&) = delete;
    ~NodeFreeList() {
        while (head != nullptr) {
            void* next = *static_cast<void**>(head);
            ::operator delete(head);
            head = next;
        }
    }
};

// An allocator for node-based containers (std::map, std::set) that reuses
// freed nodes: a container whose size stays within the largest it has had
// allocates nothing more. Copies and rebound copies share one free list; only
// single objects of the first size asked for are pooled, anything else goes
// to operator new and back.
template <class T>
class NodePoolAllocator {
public:
    using value_type = T;

    NodePoolAllocator() : pool(std::make_shared<NodeFreeList>()) {}
    template <class U>
    NodePoolAllocator(const NodePoolAllocator<U>& other) noexcept : pool(other.pool) {}

    // Room for n objects: a pooled node when one is free.
    T* allocate(std::size_t n) {
        const std::size_t bytes = n * sizeof(T);
        if (pooled(n, bytes)) {
            pool->nodeSize = bytes;
            if (void* node = pool->head) {
                pool->head = *static_cast<void**>(node);
                return static_cast<T*>(node);
            }
        }
        return static_cast<T*>(::operator new(bytes));
    }
    // Gives the room back: a pooled node onto the free list.
    void deallocate(T* p, std::size_t n) noexcept {
        const std::size_t bytes = n * sizeof(T);
        if (pooled(n, bytes) && pool->nodeSize == bytes) {
            *reinterpret_cast<void**>(p) = pool->head;
            pool->head = p;
            return;
        }
        ::operator delete(p);
    }

    template <class U>
    bool operator==(const NodePoolAllocator<U>& other) const noexcept { return pool == other.pool; }
    template <class U>
    bool operator!=(const NodePoolAllocator<U>& other) const noexcept { return pool != other.pool; }

    std::shared_ptr<NodeFreeList> pool;  // the free list shared by every copy

private:
    // True for the single objects the pool takes (large enough to link).
    bool pooled(std::size_t n, std::size_t bytes) const {
        return n == 1 && bytes >= sizeof(void*) && (pool->nodeSize == 0 || pool->nodeSize == bytes);
    }
};

}  // namespace Corrobane
