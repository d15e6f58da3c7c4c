// Counts the allocations the code under measurement makes, so that a benchmark can report them
// per invoice beside its time. The count is a plain counter: the benchmarks run on one thread.

#include <cstddef>
#include <cstdlib>
#include <new>

#include "bench_support.hpp"

namespace {
std::size_t allocations = 0;
}

std::size_t brenmoorwick::bench::allocation_count() {
    return allocations;
}

void* operator new(std::size_t size) {
    ++allocations;
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}

void* operator new[](std::size_t size) {
    return operator new(size);
}

void operator delete(void* p) noexcept {
    std::free(p);
}

void operator delete[](void* p) noexcept {
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
