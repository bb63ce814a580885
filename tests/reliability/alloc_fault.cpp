// Replaces the global operator new and delete of the test program with
// versions that can fail on request. Every non-aligned form is replaced, so
// each block is taken with malloc and given back with free whichever form
// releases it; the aligned forms keep the library's own pair.
#include "alloc_fault.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<bool> g_armed {false};
std::atomic<long> g_counted {0};
std::atomic<long> g_failAt {0};

void* allocate(std::size_t size)
{
    if (g_armed.load(std::memory_order_relaxed)) {
        const long n = g_counted.fetch_add(1, std::memory_order_relaxed) + 1;
        if (n == g_failAt.load(std::memory_order_relaxed)) throw std::bad_alloc();
    }
    if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
    throw std::bad_alloc();
}

}  // namespace

namespace dez::test {

void armAllocationFault(long n)
{
    g_failAt.store(n, std::memory_order_relaxed);
    g_counted.store(0, std::memory_order_relaxed);
    g_armed.store(true, std::memory_order_seq_cst);
}

long disarmAllocationFault()
{
    g_armed.store(false, std::memory_order_seq_cst);
    g_failAt.store(0, std::memory_order_relaxed);
    return g_counted.load(std::memory_order_relaxed);
}

}  // namespace dez::test

void* operator new(std::size_t size)
{
    return allocate(size);
}

void* operator new[](std::size_t size)
{
    return allocate(size);
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    try {
        return allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    try {
        return allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void operator delete(void* block) noexcept
{
    std::free(block);
}

void operator delete[](void* block) noexcept
{
    std::free(block);
}

void operator delete(void* block, std::size_t) noexcept
{
    std::free(block);
}

void operator delete[](void* block, std::size_t) noexcept
{
    std::free(block);
}

void operator delete(void* block, const std::nothrow_t&) noexcept
{
    std::free(block);
}

void operator delete[](void* block, const std::nothrow_t&) noexcept
{
    std::free(block);
}
