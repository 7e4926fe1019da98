#include "records/list_update.h"

#include <algorithm>

#include "records/reader.h"

namespace {

constexpr unsigned firstDosYear = 1980;
constexpr char ctrlZ = '\x1a';

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

bool allDigits(std::string_view word) {
  return !word.empty() && std::all_of(word.begin(), word.end(), isDigit);
}

unsigned twoDigits(std::string_view word, std::size_t at) {
  return static_cast<unsigned>(word[at] - '0') * 10u + static_cast<unsigned>(word[at + 1] - '0');
}

// Whether the size word, all digits, is the number `size` (leading zeros
// allowed).
bool sameSize(std::string_view word, std::uint64_t size) {
  const std::size_t first = word.find_first_not_of('0');
  const std::string_view digits = first == std::string_view::npos ? "0" : word.substr(first);
  return digits == std::to_string(size);
}

struct DosDate {
  unsigned month;
  unsigned day;
  unsigned year;
};

DosDate dosDateOf(std::uint16_t date) {
  return DosDate{(date >> 5) & 15u, date & 31u, firstDosYear + (date >> 9)};
}

bool sameDate(const RecordDate& written, std::uint16_t dosDate) {
  const DosDate file = dosDateOf(dosDate);
  const unsigned year = written.fourDigitYear ? file.year : file.year % 100u;
  return written.month == file.month && written.day == file.day && written.year == year;
}

std::size_t blanksBefore(std::string_view line, std::size_t at) {
  std::size_t count = 0;
  while (at > count && line[at - count - 1] == ' ')
    ++count;
  return count;
}

std::size_t blanksAfter(std::string_view line, std::size_t at) {
  std::size_t count = 0;
  while (at + count < line.size() && line[at + count] == ' ')
    ++count;
  return count;
}

// The size, right-aligned where the old one ended: a shorter number is
// padded with blanks in front, a longer one takes the blanks in front of the
// old one, and then those behind it, one blank left on either side, so that
// the date keeps its column where it can. The name field ends at
// `nameEnd`: blanks of a name that ends in some stay its own.
FieldEdit sizeEdit(std::string_view line, std::size_t lineAt, std::size_t nameEnd, std::size_t at,
                   std::size_t length, const std::string& size) {
  FieldEdit edit{lineAt + at, length, size};
  if (size.size() <= length) {
    edit.bytes.insert(0, length - size.size(), ' ');
    return edit;
  }
  std::size_t extra = size.size() - length;
  const std::size_t before = std::min(blanksBefore(line, at), at - nameEnd);
  const std::size_t left = std::min(extra, before > 0 ? before - 1 : 0);
  extra -= left;
  const std::size_t after = blanksAfter(line, at + length);
  const std::size_t right = std::min(extra, after > 0 ? after - 1 : 0);
  edit.at -= left;
  edit.length += left + right;
  return edit;
}

std::string withEdits(std::string_view line, std::size_t lineAt,
                      const std::vector<FieldEdit>& edits) {
  std::string result;
  std::size_t from = 0;
  for (const FieldEdit& edit : edits) {
    const std::size_t at = edit.at - lineAt;
    result.append(line.substr(from, at - from));
    result.append(edit.bytes);
    from = at + edit.length;
  }
  result.append(line.substr(from));
  return result;
}

}  // namespace

std::optional<RecordDate> readDate(std::string_view word) {
  if (word.size() != 8 && word.size() != 10)
    return std::nullopt;
  const char separator = word[2];
  if (separator != '-' && separator != '/' && separator != '.')
    return std::nullopt;
  if (word[5] != separator)
    return std::nullopt;
  for (std::size_t i = 0; i < word.size(); ++i)
    if (i != 2 && i != 5 && !isDigit(word[i]))
      return std::nullopt;
  RecordDate date;
  date.separator = separator;
  date.month = twoDigits(word, 0);
  date.day = twoDigits(word, 3);
  date.fourDigitYear = word.size() == 10;
  date.year = twoDigits(word, 6);
  if (date.fourDigitYear)
    date.year = date.year * 100u + twoDigits(word, 8);
  return date;
}

std::string dateLike(const RecordDate& like, std::uint16_t dosDate) {
  const DosDate file = dosDateOf(dosDate);
  const auto two = [](unsigned n) {
    return std::string{static_cast<char>('0' + n / 10u % 10u), static_cast<char>('0' + n % 10u)};
  };
  std::string text = two(file.month) + like.separator + two(file.day) + like.separator;
  if (like.fourDigitYear)
    text += two(file.year / 100u);
  text += two(file.year % 100u);
  return text;
}

std::optional<RecordUpdate> updateFor(std::string_view text, std::size_t at,
                                      std::string_view fileName, std::uint64_t size,
                                      std::uint16_t dosDate) {
  const ListLine first = listLineAt(text, at);
  std::string_view rest = first.text;
  std::string_view word;
  takeNameField(rest, fileName, word);
  std::string_view sizeWord;
  std::string_view dateWord;
  takeFirstWord(rest, sizeWord);
  takeFirstWord(rest, dateWord);
  const std::optional<RecordDate> date = readDate(dateWord);
  if (!allDigits(sizeWord) || !date)
    return std::nullopt;
  const std::string_view line = first.text;
  const auto offsetOf = [&line](std::string_view part) {
    return static_cast<std::size_t>(part.data() - line.data());
  };
  // A quoted name's field ends behind its closing quote.
  const bool quoted = offsetOf(word) == 1 && line[0] == '"';
  const std::size_t nameEnd = offsetOf(word) + word.size() + (quoted ? 1 : 0);
  RecordUpdate update;
  update.at = at;
  if (!sameSize(sizeWord, size))
    update.edits.push_back(
        sizeEdit(line, at, nameEnd, offsetOf(sizeWord), sizeWord.size(), std::to_string(size)));
  if (!sameDate(*date, dosDate))
    update.edits.push_back(
        FieldEdit{at + offsetOf(dateWord), dateWord.size(), dateLike(*date, dosDate)});
  update.line = withEdits(line, at, update.edits);
  FirstLineRule rule;
  rule.fileName = fileName;
  const Record read = readRecord(update.line, 0, rule);
  update.size = read.size;
  update.date = read.date;
  return update;
}

Result<std::string> applyEdits(std::string_view raw, std::string_view text,
                               const std::vector<FieldEdit>& edits) {
  std::string result;
  result.reserve(raw.size() + 16 * edits.size());
  std::size_t read = 0;  // in `raw`
  std::size_t at = 0;    // in `text`
  auto edit = edits.begin();
  // Copies the raw bytes that read as text[at, until), CRs among them kept
  // where `keep`; false when they read otherwise.
  const auto pass = [&](std::size_t until, bool keep) {
    while (at < until) {
      if (read == raw.size() || raw[read] == ctrlZ)
        return false;
      const char c = raw[read++];
      if (c == '\r') {
        if (keep)
          result += c;
        continue;
      }
      if (c != text[at++])
        return false;
      if (keep)
        result += c;
    }
    return true;
  };
  for (; edit != edits.end(); ++edit) {
    if (edit->at < at || edit->at + edit->length > text.size())
      return listChanged;
    if (!pass(edit->at, true))
      return listChanged;
    // CRs in front of the field stay in front of it.
    while (read < raw.size() && raw[read] == '\r')
      result += raw[read++];
    if (!pass(edit->at + edit->length, false))
      return listChanged;
    result += edit->bytes;
  }
  if (!pass(text.size(), true))
    return listChanged;
  // What follows the text: CRs, and from a Ctrl-Z on whatever the file holds.
  while (read < raw.size() && raw[read] == '\r')
    result += raw[read++];
  if (read < raw.size() && raw[read] != ctrlZ)
    return listChanged;
  result.append(raw.substr(read));
  return result;
}
