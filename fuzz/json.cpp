// The JSON reader on any text, as the archive lister's output reaches it.
// Besides never failing: a value read nests at most 64 deep, and written
// out again it reads back as the same value.
#include <cmath>
#include <cstdio>
#include <string>

#include "fuzz_input.h"
#include "util/json.h"

namespace {

// A scalar counts 0 and an empty array or object 1, so [[1]] gives 2: the number 0, the inner
// array 1, the outer 2.
int depthOf(const json::Value& v) {
  int deepest = 0;
  for (const json::Value& item : v.items)
    deepest = std::max(deepest, depthOf(item));
  for (const json::Member& m : v.members)
    deepest = std::max(deepest, depthOf(m.value));
  const bool nests = v.kind == json::Value::Kind::Array || v.kind == json::Value::Kind::Object;
  return deepest + (nests ? 1 : 0);
}

// JSON has no spelling for infinity or NaN, which "%.17g" prints as words such as "inf", so a
// value holding one at any depth cannot make the round trip.
bool allFinite(const json::Value& v) {
  if (v.kind == json::Value::Kind::Number && !std::isfinite(v.number))
    return false;
  for (const json::Value& item : v.items)
    if (!allFinite(item))
      return false;
  for (const json::Member& m : v.members)
    if (!allFinite(m.value))
      return false;
  return true;
}

void writeString(const std::string& s, std::string& out) {
  out += '"';
  for (const char c : s) {
    // Where char is signed, a byte from 0x80 up is negative and would pass the test for being
    // below 0x20; as unsigned it is copied through unchanged, which keeps UTF-8 sequences whole.
    const unsigned char byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", byte);
      out += escape;
    } else {
      out += c;
    }
  }
  out += '"';
}

void write(const json::Value& v, std::string& out) {
  switch (v.kind) {
    case json::Value::Kind::Null:
      out += "null";
      break;
    case json::Value::Kind::Boolean:
      out += v.boolean ? "true" : "false";
      break;
    case json::Value::Kind::Number: {
      char number[40];
      // Seventeen significant digits tell any two doubles apart, so the numbers can be compared
      // exactly after rereading; the longest output, such as -1.7976931348623157e+308, is 24
      // characters.
      std::snprintf(number, sizeof number, "%.17g", v.number);
      out += number;
      break;
    }
    case json::Value::Kind::String:
      writeString(v.string, out);
      break;
    case json::Value::Kind::Array:
      out += '[';
      for (std::size_t i = 0; i < v.items.size(); ++i) {
        if (i > 0)
          out += ',';
        write(v.items[i], out);
      }
      out += ']';
      break;
    case json::Value::Kind::Object:
      out += '{';
      for (std::size_t i = 0; i < v.members.size(); ++i) {
        if (i > 0)
          out += ',';
        writeString(v.members[i].key, out);
        out += ':';
        write(v.members[i].value, out);
      }
      out += '}';
      break;
  }
}

// Every field is compared whatever the kind, and members pair up by position, so reordered keys
// make two values differ. A NaN would differ even from itself; allFinite has ruled it out by then.
bool same(const json::Value& a, const json::Value& b) {
  if (a.kind != b.kind || a.boolean != b.boolean || a.number != b.number || a.string != b.string ||
      a.items.size() != b.items.size() || a.members.size() != b.members.size())
    return false;
  for (std::size_t i = 0; i < a.items.size(); ++i)
    if (!same(a.items[i], b.items[i]))
      return false;
  for (std::size_t i = 0; i < a.members.size(); ++i)
    if (a.members[i].key != b.members[i].key || !same(a.members[i].value, b.members[i].value))
      return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::optional<json::Value> value =
      json::parse(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!value)
    return 0;
  require(depthOf(*value) <= 64, "a value read nests at most 64 deep");
  // The depth limit is checked before this return, so it also covers values that are not written
  // out.
  if (!allFinite(*value))
    return 0;
  std::string written;
  write(*value, written);
  const std::optional<json::Value> again = json::parse(written);
  require(again && same(*again, *value), "a value written out reads back the same");
  return 0;
}
