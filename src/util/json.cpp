/*
 * Turns JSON text into a tree of values by recursive descent, in one pass over a view of the text.
 * The parsing methods share one position, which moves forward as they accept characters. A value
 * is chosen by its first character, and arrays and objects call back into the same choice one
 * level deeper. A false from any of them ends the whole parse, so a half-filled tree never reaches
 * the caller. Lookup by key is a separate linear search over the finished tree.
 */
#include "util/json.h"

#include <charconv>
#include <cstdint>

#include "util/text.h"

namespace json {

namespace {

// Bounds the recursion, and so the stack that nested input can use. The outermost array or object
// is entered at depth 0 and the 64th at depth 63; a 65th would be met at depth 64 and is refused.
constexpr int maxDepth = 64;

class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text) {}

  std::optional<Value> document() {
    Value value;
    if (!parseValue(value, 0))
      return std::nullopt;
    skipBlanks();
    // The value parsers stop at the first character they don't use, so text left over, as in "{}
    // {}" or "nullx", is caught here.
    if (pos_ != text_.size())
      return std::nullopt;
    return value;
  }

 private:
  bool atEnd() const { return pos_ >= text_.size(); }
  // The '\0' at the end matches no token, so callers need no end check of their own: in parseValue
  // it falls through to parseNumber, which fails on an empty run.
  char peek() const { return atEnd() ? '\0' : text_[pos_]; }

  void skipBlanks() {
    while (!atEnd() && (peek() == ' ' || peek() == '\t' || peek() == '\n' || peek() == '\r'))
      ++pos_;
  }

  bool take(char c) {
    skipBlanks();
    if (peek() != c)
      return false;
    ++pos_;
    return true;
  }

  bool takeWord(std::string_view word) {
    if (text_.substr(pos_, word.size()) != word)
      return false;
    pos_ += word.size();
    return true;
  }

  bool parseValue(Value& value, int depth) {
    skipBlanks();
    switch (peek()) {
      case '{':
        return depth < maxDepth && parseObject(value, depth + 1);
      case '[':
        return depth < maxDepth && parseArray(value, depth + 1);
      case '"':
        value.kind = Value::Kind::String;
        return parseString(value.string);
      case 't':
        value.kind = Value::Kind::Boolean;
        value.boolean = true;
        return takeWord("true");
      case 'f':
        value.kind = Value::Kind::Boolean;
        return takeWord("false");
      case 'n':
        return takeWord("null");
      default:
        value.kind = Value::Kind::Number;
        return parseNumber(value.number);
    }
  }

  bool parseObject(Value& value, int depth) {
    value.kind = Value::Kind::Object;
    ++pos_;
    if (take('}'))
      return true;
    do {
      std::string key;
      Value member;
      skipBlanks();
      // After a comma this demands another key, which is what refuses "{"a":1,}". A repeated key
      // is not refused: both members are kept.
      if (peek() != '"' || !parseString(key) || !take(':') || !parseValue(member, depth))
        return false;
      value.members.push_back(Member{std::move(key), std::move(member)});
    } while (take(','));
    return take('}');
  }

  bool parseArray(Value& value, int depth) {
    value.kind = Value::Kind::Array;
    ++pos_;
    if (take(']'))
      return true;
    do {
      Value item;
      if (!parseValue(item, depth))
        return false;
      value.items.push_back(std::move(item));
    } while (take(','));
    return take(']');
  }

  bool parseNumber(double& number) {
    const std::size_t start = pos_;
    if (peek() == '-')
      ++pos_;
    // Takes the longest run of number characters without checking their order; from_chars judges
    // it. "inf" and "nan", which from_chars would accept, can't get through this set.
    while (!atEnd() && std::string_view("0123456789.eE+-").find(peek()) != std::string_view::npos)
      ++pos_;
    const char* first = text_.data() + start;
    const char* last = text_.data() + pos_;
    if (first == last)
      return false;
    const std::from_chars_result parsed = std::from_chars(first, last, number);
    // The whole run must be used: for "1-2" from_chars stops at the second sign, so the text is
    // refused. A number out of double's range fails through ec.
    return parsed.ec == std::errc() && parsed.ptr == last;
  }

  bool parseHex4(std::uint32_t& unit) {
    if (text_.size() - pos_ < 4)
      return false;
    unit = 0;
    for (int i = 0; i < 4; ++i) {
      const int digit = hexDigitValue(text_[pos_++]);
      if (digit < 0)
        return false;
      unit = unit << 4 | static_cast<std::uint32_t>(digit);
    }
    return true;
  }

  static void appendUtf8(std::string& out, std::uint32_t code) {
    if (code < 0x80) {
      out += static_cast<char>(code);
    } else if (code < 0x800) {
      out += static_cast<char>(0xC0 | (code >> 6));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      out += static_cast<char>(0xE0 | (code >> 12));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (code >> 18));
      out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    }
  }

  // A \u escape, with the second half of a surrogate pair where one follows;
  // a half without its partner stands for U+FFFD.
  bool parseUnicodeEscape(std::string& out) {
    std::uint32_t unit;
    if (!parseHex4(unit))
      return false;
    if (unit >= 0xD800 && unit < 0xDC00 && text_.substr(pos_, 2) == "\\u") {
      const std::size_t back = pos_;
      pos_ += 2;
      std::uint32_t low;
      if (parseHex4(low) && low >= 0xDC00 && low < 0xE000) {
        // Each half carries ten bits: D83D and DE00 give 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        appendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
        return true;
      }
      // Steps back so that parseString reads the second escape by itself: it may be an ordinary
      // character, and if its digits are bad it is refused there.
      pos_ = back;
    }
    appendUtf8(out, unit >= 0xD800 && unit < 0xE000 ? 0xFFFD : unit);
    return true;
  }

  bool parseString(std::string& out) {
    ++pos_;
    while (!atEnd()) {
      const char c = text_[pos_++];
      if (c == '"')
        return true;
      // The cast matters where char is signed: bytes of 0x80 and up would be negative and be
      // refused as control characters.
      if (static_cast<unsigned char>(c) < 0x20)
        return false;
      if (c != '\\') {
        out += c;
        continue;
      }
      if (atEnd())
        return false;
      const char escaped = text_[pos_++];
      switch (escaped) {
        case '"':
          out += '"';
          break;
        case '\\':
          out += '\\';
          break;
        case '/':
          out += '/';
          break;
        case 'b':
          out += '\b';
          break;
        case 'f':
          out += '\f';
          break;
        case 'n':
          out += '\n';
          break;
        case 'r':
          out += '\r';
          break;
        case 't':
          out += '\t';
          break;
        case 'u':
          if (!parseUnicodeEscape(out))
            return false;
          break;
        default:
          return false;
      }
    }
    return false;
  }

  std::string_view text_;
  std::size_t pos_ = 0;
};

}  // namespace

const Value* Value::find(std::string_view key) const {
  if (kind != Kind::Object)
    return nullptr;
  for (const Member& member : members)
    if (member.key == key)
      return &member.value;
  return nullptr;
}

std::optional<Value> parse(std::string_view text) {
  return Parser(text).document();
}

}  // namespace json
