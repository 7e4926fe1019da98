// A place of a directory walk, held by its handle, alike on every host.
#include <cstdint>
#include <string>
#include <utility>

#include "util/dir_walk.h"
#include "util/dos_host.h"

namespace dos {

// Takes over the handle, which the object holding it closes; a move leaves noHandle behind, so the
// source's destructor closes nothing.
DirectoryPlace::DirectoryPlace(std::intptr_t handle, std::uint64_t device, std::string path)
    : handle_(handle), device_(device), path_(std::move(path)) {}

DirectoryPlace::DirectoryPlace(DirectoryPlace&& other) noexcept
    : handle_(std::exchange(other.handle_, noHandle)),
      device_(other.device_),
      path_(std::move(other.path_)) {}

DirectoryPlace& DirectoryPlace::operator=(DirectoryPlace&& other) noexcept {
  // Moving onto itself would otherwise close the held directory and keep noHandle.
  if (this != &other) {
    release();
    handle_ = std::exchange(other.handle_, noHandle);
    device_ = other.device_;
    path_ = std::move(other.path_);
  }
  return *this;
}

DirectoryPlace::~DirectoryPlace() {
  release();
}

void DirectoryPlace::release() {
  // The member becomes noHandle before the close runs, so a repeated release does nothing.
  if (handle_ != noHandle)
    closeHandle(std::exchange(handle_, noHandle));
}

}  // namespace dos
