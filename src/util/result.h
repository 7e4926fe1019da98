// What a step gives back: its value, or the reason it has none. Every layer
// returns its results in this one shape; only the driver turns a reason into
// a message.
#pragma once

#include <optional>
#include <string>
#include <utility>

// A reason why a step did not happen, for the driver to show, and what kind
// of failure it is where a caller acts on that rather than on the words.
struct Failure {
  enum class Kind {
    Other,
    // The file is no longer the one read (another wrote it meanwhile): left
    // as it is, to be taken again by the next run.
    ChangedDuringRun,
  };
  std::string reason;
  Kind kind = Kind::Other;
};

inline Failure failure(std::string reason) {
  return Failure{std::move(reason)};
}

inline Failure failure(std::string reason, Failure::Kind kind) {
  return Failure{std::move(reason), kind};
}

template <typename T>
class [[nodiscard]] Result {
 public:
  Result(T value) : value_(std::move(value)) {}
  Result(Failure failed) : reason_(std::move(failed.reason)), kind_(failed.kind) {}

  bool ok() const { return value_.has_value(); }
  explicit operator bool() const { return ok(); }

  T& operator*() { return *value_; }
  const T& operator*() const { return *value_; }
  T* operator->() { return &*value_; }
  const T* operator->() const { return &*value_; }
  // The value, moved out.
  T take() { return std::move(*value_); }

  // Why there is no value; empty when there is one.
  const std::string& reason() const { return reason_; }
  Failure::Kind kind() const { return kind_; }

 private:
  std::optional<T> value_;
  std::string reason_;
  Failure::Kind kind_ = Failure::Kind::Other;
};

// A step that gives nothing back but whether it happened.
class [[nodiscard]] Status {
 public:
  Status() = default;
  Status(Failure failed) : failed_(true), reason_(std::move(failed.reason)), kind_(failed.kind) {}

  bool ok() const { return !failed_; }
  explicit operator bool() const { return ok(); }
  const std::string& reason() const { return reason_; }
  Failure::Kind kind() const { return kind_; }

 private:
  bool failed_ = false;
  std::string reason_;
  Failure::Kind kind_ = Failure::Kind::Other;
};

inline Status success() {
  return Status();
}
