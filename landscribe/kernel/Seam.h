// A call from a lower unit up to a window or service of a higher one. The
// lower unit declares the seam with a name; the application shell's wiring
// fills every seam once at start-up (tests go through the same wiring).
// Calling a seam that nobody filled is a programming error, never a silent
// no-op: a debug or test build stops with the seam's name, the release
// program says so once in a message box and goes on with the type's empty
// value.
//
// Every seam is made at the program's start - a seam at namespace scope, or
// a group whose accessor a namespace-scope reference calls in the group's
// own unit - so that AllSeams lists it before anything has asked for it,
// and a seam the wiring leaves empty shows in EmptySeams whether or not it
// has been called.
#pragma once
#include <functional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

class TSeamBase {
 public:
  explicit TSeamBase(const char* Name);
  TSeamBase(const TSeamBase&) = delete;
  TSeamBase& operator=(const TSeamBase&) = delete;
  const char* Name() const { return fName; }
  [[nodiscard, gnu::warn_unused_result]] virtual bool Filled() const = 0;
  virtual void Clear() = 0;

 protected:
  // Leaves the list of seams (a seam that does not live as long as the
  // program must not stay listed).
  ~TSeamBase();
  // Stops a debug build; in a release build shows the message once per
  // seam.
  void CalledEmpty() const;

 private:
  const char* fName;
  mutable bool fReported = false;
};

template <typename Sig>
class TSeam;

template <typename R, typename... A>
class TSeam<R(A...)> final : public TSeamBase {
 public:
  explicit TSeam(const char* Name) : TSeamBase(Name) {}
  TSeam& operator=(std::function<R(A...)> Fn) {
    fFn = std::move(Fn);
    return *this;
  }
  [[nodiscard, gnu::warn_unused_result]] bool Filled() const override { return static_cast<bool>(fFn); }
  void Clear() override { fFn = nullptr; }
  R operator()(A... Args) const {
    if (!fFn) {
      CalledEmpty();
      if constexpr (!std::is_void_v<R>) return R{};
      else return;
    }
    return fFn(std::forward<A>(Args)...);
  }

 private:
  std::function<R(A...)> fFn;
};

// Every seam of the program, in the order they were made.
std::vector<TSeamBase*>& AllSeams();
// The names of the seams nobody filled.
std::vector<std::string> EmptySeams();
