// A small reader for JSON text, as the archive lister writes it: the whole
// text becomes a tree of values in memory.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace json {

struct Member;

struct Value {
  enum class Kind { Null, Boolean, Number, String, Array, Object };

  Kind kind = Kind::Null;
  bool boolean = false;
  double number = 0;
  std::string string;  // UTF-8, escapes resolved
  std::vector<Value> items;
  std::vector<Member> members;  // in the order written

  // The first member of an object with this key; nullptr when there is none
  // or the value is no object.
  const Value* find(std::string_view key) const;
};

struct Member {
  std::string key;
  Value value;
};

// No value when the text is not one JSON value (blanks around it allowed),
// or nests deeper than 64 arrays and objects.
std::optional<Value> parse(std::string_view text);

}  // namespace json
