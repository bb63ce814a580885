// Makes a chosen allocation of the test program throw std::bad_alloc.
#ifndef DEZ_TEST_ALLOC_FAULT_H
#define DEZ_TEST_ALLOC_FAULT_H

namespace dez::test {

// Starts counting the allocations made through operator new, from any
// thread; the n-th one from now (1-based) throws std::bad_alloc. With n = 0
// allocations are only counted.
void armAllocationFault(long n);

// Stops counting and returns the number of allocations counted since arming.
long disarmAllocationFault();

}  // namespace dez::test

#endif
