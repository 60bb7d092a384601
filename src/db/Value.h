// db::Value: one bound parameter or field value for row editing.
//
// Values travel as the system reads them: text (UTF-8), whole numbers, real
// numbers, booleans, or null. Row editing binds them as statement parameters,
// so no value is ever spliced into SQL text here.
#pragma once

#include <cstdint>
#include <string>
#include <variant>

namespace casesync::db {

class Value {
 public:
  Value() = default;  // null
  Value(std::nullptr_t) {}
  Value(std::string text) : v_(std::move(text)) {}
  Value(const char* text) : v_(std::string(text)) {}
  Value(std::int64_t n) : v_(n) {}
  Value(int n) : v_(static_cast<std::int64_t>(n)) {}
  Value(double d) : v_(d) {}
  Value(bool b) : v_(b) {}

  bool isNull() const { return std::holds_alternative<std::monostate>(v_); }
  bool isText() const { return std::holds_alternative<std::string>(v_); }
  bool isInteger() const { return std::holds_alternative<std::int64_t>(v_); }
  bool isReal() const { return std::holds_alternative<double>(v_); }
  bool isBoolean() const { return std::holds_alternative<bool>(v_); }

  const std::string& text() const { return std::get<std::string>(v_); }
  std::int64_t integer() const { return std::get<std::int64_t>(v_); }
  double real() const { return std::get<double>(v_); }
  bool boolean() const { return std::get<bool>(v_); }

  // The value as the system reads it in text form: null is empty, booleans are 1/0.
  std::string toText() const;

  bool operator==(const Value&) const = default;

 private:
  std::variant<std::monostate, std::string, std::int64_t, double, bool> v_;
};

}  // namespace casesync::db
