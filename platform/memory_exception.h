#pragma once
// The class library's exceptions and its allocator, which raises CMemoryException rather than
// answer null.
//
// Objects of the framework come from this allocator: derive from CObject (its operator new and
// delete use it), or use FxNew / FxNewArray / FxDelete / FxDeleteArray. Test hooks make it fail so
// that the out-of-memory roads can be walked.
#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>

class CException {
public:
    virtual ~CException() = default;
};

class CMemoryException : public CException {};
// Raised when an event, a mutex or a thread cannot be made.
class CResourceException : public CException {};

// size bytes, never null: raises CMemoryException when the memory cannot be had. The exception
// is thrown by value; catch it by reference (catch (const CMemoryException&)).
void* FxAllocate(std::size_t size);
// The same, every byte 0: fresh pages from the system need no clearing, so a large block costs
// nothing until it is first written.
void* FxAllocateZeroed(std::size_t size);
void FxFree(void* block) noexcept;

// Test hooks, counted from the last reset. Fail the nth allocation from now (1 = the next one;
// 0 off); fail every allocation while on; turn both off.
void FxAllocFailNth(int n);
void FxAllocFailAll(bool on);
void FxAllocResetFailures();
// Allocations made through FxAllocate and not yet freed.
int FxAllocLiveBlocks();
// Fail the nth allocation from now of either kind, the allocator's (FxAllocate) and global
// memory's (FxGlobalAlloc, FxGlobalReAlloc) counted together (1 = the next one; 0 off).
void FxAnyAllocFailNth(int n);
// Allocation attempts of either kind since the program began.
int FxAnyAllocAttempts();

// Base of the framework's heap objects: new and delete go through FxAllocate / FxFree.
struct CObject {
    static void* operator new(std::size_t size) { return FxAllocate(size); }
    static void* operator new[](std::size_t size) { return FxAllocate(size); }
    static void operator delete(void* p) noexcept { FxFree(p); }
    static void operator delete[](void* p) noexcept { FxFree(p); }
    static void* operator new(std::size_t, void* where) noexcept { return where; }
    static void operator delete(void*, void*) noexcept {}
};

// One object through the class library's allocator; the constructor's exception frees the memory.
template <class T, class... Args>
T* FxNew(Args&&... args)
{
    void* memory = FxAllocate(sizeof(T));
    try {
        return ::new (memory) T(std::forward<Args>(args)...);
    } catch (...) {
        FxFree(memory);
        throw;
    }
}

template <class T>
void FxDelete(T* object) noexcept
{
    if (object) {
        object->~T();
        FxFree(object);
    }
}

// count value-initialised elements of a trivially destructible type (pointers, integers, PODs).
template <class T>
T* FxNewArray(std::size_t count)
{
    static_assert(std::is_trivially_destructible_v<T>, "FxNewArray holds trivially destructible types");
    if (count > static_cast<std::size_t>(-1) / sizeof(T))
        throw CMemoryException();
    void* memory = FxAllocate(count == 0 ? 1 : count * sizeof(T));
    T* items = static_cast<T*>(memory);
    for (std::size_t i = 0; i < count; ++i)
        ::new (items + i) T();
    return items;
}

template <class T>
void FxDeleteArray(T* items) noexcept
{
    FxFree(items);
}

// Releases an owned object or array and clears the owner's pointer, so a second release is a no-op.
template <class T>
void FxDeleteAndClear(T*& object) noexcept
{
    FxDelete(object);
    object = nullptr;
}

template <class T>
void FxDeleteArrayAndClear(T*& items) noexcept
{
    FxDeleteArray(items);
    items = nullptr;
}
