// The buffer a server connection reads requests into. Large buffers are mapped pages of their
// own, given back to the system when freed: from the allocator's heaps, a burst of large
// request heads would leave its memory with the process long after the clients are gone.
#pragma once

#include <sys/mman.h>

#include <boost/beast/core/flat_buffer.hpp>
#include <cstddef>
#include <new>

namespace platform::http::internal {

template <class T>
struct PageAllocator {
    using value_type = T;
    // Sizes above this are mapped; a body read's 64 KiB stays on the heap, where it is reused.
    static constexpr size_t kMapAbove = 64 * 1024;

    PageAllocator() = default;
    template <class U>
    PageAllocator(const PageAllocator<U>&) {}

    T* allocate(size_t n) {
        if (n * sizeof(T) <= kMapAbove) return static_cast<T*>(::operator new(n * sizeof(T)));
        void* p = ::mmap(nullptr, n * sizeof(T), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) throw std::bad_alloc();
        return static_cast<T*>(p);
    }
    void deallocate(T* p, size_t n) {
        if (n * sizeof(T) <= kMapAbove) {
            ::operator delete(p);
        } else {
            ::munmap(p, n * sizeof(T));
        }
    }
    template <class U>
    bool operator==(const PageAllocator<U>&) const {
        return true;
    }
};

using ConnBuffer = boost::beast::basic_flat_buffer<PageAllocator<char>>;

}  // namespace platform::http::internal
