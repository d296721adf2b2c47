/*
 * Outcome holds success or a failure message, and Result<T> holds a value or a failure message.
 * Both are built only through their factories, and Result also converts implicitly from a T.
 * Outcome tells failure by a flag, and Result by which variant alternative it holds.
 */
#pragma once

#include <string>
#include <utility>
#include <variant>

namespace quillet {

// Success, or a failure carrying the text that callers report unchanged.
class Outcome {
 public:
  static Outcome ok() { return Outcome(); }
  static Outcome error(std::string message) { return Outcome(std::move(message)); }

  bool is_ok() const { return !failed_; }
  const std::string& message() const { return message_; }

 private:
  Outcome() = default;
  explicit Outcome(std::string message) : failed_(true), message_(std::move(message)) {}

  bool failed_ = false;
  std::string message_;
};

// A value, or a failure text.
template <typename T>
class Result {
 public:
  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}  // NOLINT: implicit
  static Result error(std::string message) { return Result(Failure{std::move(message)}); }

  bool is_ok() const { return state_.index() == 0; }
  // Calling value() on a failure, or message() on a success, throws std::bad_variant_access.
  const T& value() const { return std::get<0>(state_); }
  T& value() { return std::get<0>(state_); }
  const std::string& message() const { return std::get<1>(state_).message; }

 private:
  struct Failure {
    std::string message;
  };
  explicit Result(Failure failure) : state_(std::in_place_index<1>, std::move(failure)) {}

  std::variant<T, Failure> state_;
};

}  // namespace quillet
