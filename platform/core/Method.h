#pragma once
// Method references with identity: an object and one of its member functions,
// bound together like the class library's method pointers. Two references
// are equal when they name the same member of the same object, so a handler
// can be taken out of a list it was put into.
//
//   TMethod<void(TObject*)> m = MakeMethod<&TEditor::HighlighterChanged>(editor);
//   m(sender);
//
// A free function bound with MakeMethod<&Function>() has a null object; a
// default-constructed reference is empty and tests false.

#include <type_traits>
#include <utility>

template <typename Sig>
class TMethod;

template <typename R, typename... Args>
class TMethod<R(Args...)> {
public:
  // The code part: a trampoline that calls the bound member on the object.
  using Code = R (*)(void* Data, Args... args);

  constexpr TMethod() = default;
  constexpr TMethod(std::nullptr_t) {}
  constexpr TMethod(Code code, void* data) : code_(code), data_(data) {}

  R operator()(Args... args) const { return code_(data_, std::forward<Args>(args)...); }

  constexpr explicit operator bool() const { return code_ != nullptr; }
  constexpr bool Assigned() const { return code_ != nullptr; }
  constexpr Code GetCode() const { return code_; }
  constexpr void* Data() const { return data_; }

  constexpr bool operator==(const TMethod& o) const {
    return code_ == o.code_ && data_ == o.data_;
  }
  constexpr bool operator==(std::nullptr_t) const { return code_ == nullptr; }

private:
  Code code_ = nullptr;
  void* data_ = nullptr;
};

namespace method_detail {

template <auto Member, typename C, typename Sig>
struct Thunk;

template <auto Member, typename C, typename R, typename... Args>
struct Thunk<Member, C, R(Args...)> {
  static R Call(void* data, Args... args) {
    if constexpr (std::is_member_function_pointer_v<decltype(Member)>) {
      return (static_cast<C*>(data)->*Member)(std::forward<Args>(args)...);
    } else {
      return Member(std::forward<Args>(args)...);
    }
  }
};

template <typename T>
struct MemberTraits;
template <typename C, typename R, typename... Args>
struct MemberTraits<R (C::*)(Args...)> {
  using Class = C;
  using Sig = R(Args...);
};
template <typename C, typename R, typename... Args>
struct MemberTraits<R (C::*)(Args...) noexcept> {
  using Class = C;
  using Sig = R(Args...);
};
template <typename C, typename R, typename... Args>
struct MemberTraits<R (C::*)(Args...) const> {
  using Class = C;
  using Sig = R(Args...);
};
template <typename R, typename... Args>
struct MemberTraits<R (*)(Args...)> {
  using Class = void;
  using Sig = R(Args...);
};

}  // namespace method_detail

// Binds a member function to an object. The signature of the reference is
// the member's own unless given as the third argument.
template <auto Member, typename C,
          typename Sig = typename method_detail::MemberTraits<decltype(Member)>::Sig>
TMethod<Sig> MakeMethod(C* object) {
  using Owner = typename method_detail::MemberTraits<decltype(Member)>::Class;
  static_assert(std::is_base_of_v<Owner, C> || std::is_same_v<Owner, C>,
                "the member does not belong to the object's class");
  return TMethod<Sig>(&method_detail::Thunk<Member, Owner, Sig>::Call,
                      static_cast<void*>(static_cast<Owner*>(object)));
}

// Binds a free function (its object part is null).
template <auto Function,
          typename Sig = typename method_detail::MemberTraits<decltype(Function)>::Sig>
TMethod<Sig> MakeMethod() {
  return TMethod<Sig>(&method_detail::Thunk<Function, void, Sig>::Call, nullptr);
}

class TObject;
// A notify handler with identity (the method form of TNotifyEvent).
using TNotifyMethod = TMethod<void(TObject* Sender)>;
