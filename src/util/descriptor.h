// The one owner of what a host opens (a file descriptor on POSIX, a handle
// on Windows): it closes what it holds when it goes, unless that was handed
// on with release. The host's file gives the Kind: the native type
// (`Native`), the value that holds nothing (`none()`), what counts as open
// (`isOpen`) and how it is closed (`close`).
#pragma once

#include <utility>

namespace dos {

template <typename Kind>
class Descriptor {
 public:
  using Native = typename Kind::Native;

  Descriptor() : native_(Kind::none()) {}
  explicit Descriptor(Native native) : native_(native) {}
  ~Descriptor() { close(); }
  Descriptor(Descriptor&& other) noexcept : native_(other.release()) {}
  Descriptor& operator=(Descriptor&& other) noexcept {
    if (this != &other)
      reset(other.release());
    return *this;
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;

  Native get() const { return native_; }
  bool isOpen() const { return Kind::isOpen(native_); }
  // Closes what it holds and takes `native` instead.
  void reset(Native native) {
    if (isOpen())
      Kind::close(native_);
    native_ = native;
  }
  void close() { reset(Kind::none()); }
  // Hands what it holds on, holding nothing afterwards.
  Native release() { return std::exchange(native_, Kind::none()); }

 private:
  Native native_;
};

}  // namespace dos
