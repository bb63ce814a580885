/*
 * Counts each file operation of a save in one shared counter and fails the operation whose 1-based
 * count equals the armed target, using the stored errno value; armFileFault sets that target and
 * restarts the count, and a separate flag forces named temporary files.
 */
#include "support/fault.h"

#include <atomic>

namespace dez::platform {
namespace {
std::atomic<long> g_counted {0};
std::atomic<long> g_failAt {0};
std::atomic<int> g_error {0};
std::atomic<bool> g_named {false};
}  // namespace

int faultFor(FileOp)
{
    const long n = g_counted.fetch_add(1, std::memory_order_relaxed) + 1;
    const long failAt = g_failAt.load(std::memory_order_relaxed);
    // A failAt of 0 disarms the fault; with failAt 3, only the third call returns the error, and
    // every later call returns 0.
    return failAt != 0 && n == failAt ? g_error.load(std::memory_order_relaxed) : 0;
}

void armFileFault(long n, int error)
{
    g_error.store(error, std::memory_order_relaxed);
    g_failAt.store(n, std::memory_order_relaxed);
    g_counted.store(0, std::memory_order_relaxed);
}

long fileOpsCounted()
{
    return g_counted.load(std::memory_order_relaxed);
}

void forceNamedFiles(bool on)
{
    g_named.store(on, std::memory_order_relaxed);
}

bool namedFilesForced()
{
    return g_named.load(std::memory_order_relaxed);
}

}  // namespace dez::platform
