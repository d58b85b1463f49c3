#pragma once

#include <cstddef>
#include <initializer_list>
#include <memory>
#include <type_traits>
#include <utility>

namespace zephalt {

namespace detail {
/// The element type of a list type; a placeholder for any other type.
template <typename T, typename = void>
struct ElementOf {
  struct None {};
  using Type = None;
};
template <typename T>
struct ElementOf<T, std::void_t<typename T::value_type>> {
  using Type = typename T::value_type;
};
/// Types read like a list (`std::vector` and the like).
template <typename T>
concept IsListLike = requires(const T& list) {
  list.begin();
  list.size();
};
}  // namespace detail

/// A value of `T` that copies share instead of duplicating: copying a `Shared` costs one
/// reference count, however large the value. The value itself never changes; `edit()` gives a
/// copy its own changed value and leaves every other copy as it was. For the large parts of a
/// record that stay as they were made (a queued upload's files and plan), so the record can be
/// copied, handed to another thread and compared cheaply.
///
/// Reads like the value: it converts to `const T&`, `->` reaches its members, and for a list the
/// usual read-only calls (`size`, `empty`, `begin`, `end`, `[]`, `front`, `back`) and `push_back`
/// work directly. Two `Shared` are equal when they share the value (checked first, in constant
/// time) or their values are equal. Copies may be read from any thread; one `Shared` object is
/// not safe to change from two threads at once, like any value.
template <typename T>
class Shared {
 public:
  /// `T()`.
  Shared() : value_(std::make_shared<const T>()) {}
  Shared(T value) : value_(std::make_shared<const T>(std::move(value))) {}  // NOLINT: reads like T
  /// A list from its elements, as `T{…}` makes it.
  Shared(std::initializer_list<typename detail::ElementOf<T>::Type> elements) requires
      std::is_constructible_v<T, decltype(elements)> : value_(std::make_shared<const T>(elements)) {}

  const T& get() const { return *value_; }
  operator const T&() const { return *value_; }  // NOLINT: reads like T
  const T& operator*() const { return *value_; }
  const T* operator->() const { return value_.get(); }

  /// A changeable value of this copy's own: the shared value is copied first, so other copies
  /// keep theirs. The reference is valid until this object is assigned or copied from.
  T& edit() {
    auto own = std::make_shared<T>(*value_);
    T& changed = *own;
    value_ = std::move(own);
    return changed;
  }

  /// Whether both share one value (so they are equal without comparing it).
  bool sharesWith(const Shared& other) const { return value_ == other.value_; }
  /// The shared value's owner: an identity that stays unique while it is held.
  std::shared_ptr<const void> owner() const { return value_; }

  auto size() const requires detail::IsListLike<T> { return value_->size(); }
  bool empty() const requires detail::IsListLike<T> { return value_->empty(); }
  auto begin() const requires detail::IsListLike<T> { return value_->begin(); }
  auto end() const requires detail::IsListLike<T> { return value_->end(); }
  const auto& operator[](std::size_t index) const requires detail::IsListLike<T> { return (*value_)[index]; }
  const auto& front() const requires detail::IsListLike<T> { return value_->front(); }
  const auto& back() const requires detail::IsListLike<T> { return value_->back(); }
  void push_back(typename detail::ElementOf<T>::Type element) requires detail::IsListLike<T> {
    edit().push_back(std::move(element));
  }

  friend bool operator==(const Shared& a, const Shared& b) { return a.value_ == b.value_ || *a.value_ == *b.value_; }
  friend bool operator==(const Shared& a, const T& b) { return *a.value_ == b; }

 private:
  std::shared_ptr<const T> value_;
};

namespace detail {
template <typename T>
struct IsShared : std::false_type {};
template <typename T>
struct IsShared<Shared<T>> : std::true_type {
  using Type = T;
};
}  // namespace detail

}  // namespace zephalt
