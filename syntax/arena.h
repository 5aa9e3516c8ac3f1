#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <span>
#include <type_traits>
#include <vector>

namespace declsift::syntax {

// Bump allocator for syntax nodes. Nodes are never freed one by one: the
// arena is released whole, or rewound to a mark so that its blocks are
// reused for the next top-level declaration.
class Arena {
 public:
  struct Mark {
    std::size_t block;
    std::size_t used;
  };

  Arena() = default;
  // Keeps some of the blocks for the next arena on this thread.
  ~Arena();
  Arena(const Arena&) = delete;
  Arena& operator=(const Arena&) = delete;

  template <typename T, typename... Args>
  T* make(Args&&... args) {
    static_assert(std::is_trivially_destructible_v<T>, "arena objects are never destroyed");
    return new (allocate(sizeof(T), alignof(T))) T{std::forward<Args>(args)...};
  }

  // Copies `items` into the arena.
  template <typename T>
  std::span<T> copy(std::span<const T> items) {
    static_assert(std::is_trivially_copyable_v<T>);
    if (items.empty()) return {};
    T* data = static_cast<T*>(allocate(sizeof(T) * items.size(), alignof(T)));
    std::uninitialized_copy(items.begin(), items.end(), data);
    return {data, items.size()};
  }

  Mark mark() const;
  void rewind(Mark mark);

 private:
  // Every node is allocated here, so the common case, room left in the
  // current block, is kept small enough to inline; `alignment` is a power
  // of two no greater than that of operator new.
  void* allocate(std::size_t size, std::size_t alignment) {
    std::uintptr_t start = (cursor_ + alignment - 1) & ~(alignment - 1);
    if (start + size <= limit_) {
      cursor_ = start + size;
      return reinterpret_cast<void*>(start);
    }
    return allocateInNextBlock(size);
  }
  void* allocateInNextBlock(std::size_t size);
  void enterBlock(std::size_t block, std::size_t used);

  struct Block {
    std::unique_ptr<std::byte[]> data;
    std::size_t size;
  };
  std::vector<Block> blocks_;
  // The block that the cursor is in; meaningless while there is none.
  std::size_t current_ = 0;
  // Addresses in the current block: the next free byte and the end. Both
  // are 0 before the first block, which makes every request take the slow
  // path.
  std::uintptr_t cursor_ = 0;
  std::uintptr_t limit_ = 0;
};

}  // namespace declsift::syntax
