/*
 * Keeps an INI file as its list of text lines, so comments, blank lines and unknown keys survive a
 * load and save unchanged. FromText splits the text and records whether it used CRLF endings or
 * began with a byte order mark. FindSection and FindKey locate lines by case-insensitive name, and
 * every Read and Write method goes through them. Writes replace or insert single lines, and Text
 * rejoins all lines with the recorded ending for Save, which replaces the file in one step.
 */
#include "io/IniFile.h"

#include "common/Format.h"
#include "io/AtomicFile.h"
#include "io/TextConvert.h"

namespace vx {

namespace {

constexpr std::size_t npos = std::string::npos;
// Values longer than this are cut when read, not when written.
constexpr std::size_t kMaxValueLength = 2047;
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// Only spaces and tabs count as blanks, so "  a b \t" gives "a b" and a line of nothing else gives
// an empty view.
std::string_view Trim(std::string_view s) {
  const char* blanks = " \t";
  const auto b = s.find_first_not_of(blanks);
  if (b == npos) return {};
  const auto e = s.find_last_not_of(blanks);
  return s.substr(b, e - b + 1);
}

// Folds only ASCII A to Z, so every other byte, including UTF-8 sequences, must match exactly.
bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// The name inside "[name]", or nothing when the line is no section line.
std::optional<std::string_view> SectionName(std::string_view line) {
  std::string_view t = Trim(line);
  if (t.empty() || t.front() != '[') return std::nullopt;
  const auto close = t.find(']');
  // An unclosed "[Foo" still names section "Foo"; any text after a closing bracket is ignored.
  if (close == npos) return Trim(t.substr(1));
  return Trim(t.substr(1, close - 1));
}

// The key of a "key=value" line, or nothing.
std::optional<std::string_view> KeyName(std::string_view line) {
  // Any line with '=' is a key line, whatever comes before it, so "=x" has the empty key.
  const auto eq = line.find('=');
  if (eq == npos) return std::nullopt;
  return Trim(line.substr(0, eq));
}

}  // namespace

IniFile IniFile::FromText(std::string_view text) {
  IniFile ini;
  // A byte order mark, as some editors write one, is no part of the first line.
  if (text.starts_with(kUtf8Bom)) {
    ini.bom_ = true;
    text.remove_prefix(kUtf8Bom.size());
  }
  std::size_t start = 0;
  // Splitting at each '\n' means a final newline adds no empty line: "a\n" gives the one line "a",
  // which Text writes back as "a\n". Empty text gives no lines.
  while (start < text.size()) {
    auto end = text.find('\n', start);
    std::string_view line = text.substr(start, end == npos ? npos : end - start);
    // One CRLF line is enough to make the whole file CRLF when written back.
    if (!line.empty() && line.back() == '\r') {
      ini.crlf_ = true;
      line.remove_suffix(1);
    }
    ini.lines_.emplace_back(line);
    if (end == npos) break;
    start = end + 1;
  }
  return ini;
}

IniFile IniFile::Load(const std::string& path, SmallFile::Status* status) {
  const SmallFile file = ReadSmallFile(path);
  if (status) *status = file.status;
  return FromText(file.text);
}

std::size_t IniFile::FindSection(std::string_view section) const {
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    auto name = SectionName(lines_[i]);
    // The first matching header wins; later sections of the same name are never read or written.
    if (name && SameName(*name, section)) return i;
  }
  return npos;
}

std::size_t IniFile::FindKey(std::size_t sectionLine, std::string_view key) const {
  // The search stops at the next section line, so a key counts only inside its own section.
  for (std::size_t i = sectionLine + 1; i < lines_.size(); ++i) {
    if (SectionName(lines_[i])) break;
    auto name = KeyName(lines_[i]);
    if (name && SameName(*name, key)) return i;
  }
  return npos;
}

std::optional<std::string> IniFile::ReadString(std::string_view section,
                                               std::string_view key) const {
  const std::size_t s = FindSection(section);
  if (s == npos) return std::nullopt;
  const std::size_t k = FindKey(s, key);
  if (k == npos) return std::nullopt;
  const std::string& line = lines_[k];
  // FindKey returns only lines that hold '=', so find cannot give npos here. The value is
  // everything after the first '='.
  std::string_view value = Trim(std::string_view(line).substr(line.find('=') + 1));
  // A value in matching quotes is read without them.
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front())
    value = value.substr(1, value.size() - 2);
  // The cut comes after the quotes are removed, so a quoted value keeps up to 2047 characters of
  // content.
  if (value.size() > kMaxValueLength) value = value.substr(0, kMaxValueLength);
  return std::string(value);
}

std::int32_t IniFile::ReadInteger(std::string_view section, std::string_view key,
                                  std::int32_t def) const {
  auto text = ReadString(section, key);
  if (!text) return def;
  return ParseInteger(*text).value_or(def);
}

bool IniFile::ReadFlag(std::string_view section, std::string_view key, bool def) const {
  // Any non-zero integer is true; a value that does not parse as an integer gives def.
  return ReadInteger(section, key, def ? 1 : 0) != 0;
}

float IniFile::ReadFloat(std::string_view section, std::string_view key, float def) const {
  auto text = ReadString(section, key);
  if (!text) return def;
  auto v = ParseFloatInSingleRange(*text);
  if (!v) return def;
  return static_cast<float>(*v);
}

void IniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  // Key and value are written as given, untrimmed and unquoted; a replaced line loses its old
  // spelling of the key.
  std::string line = std::string(key) + "=" + std::string(value);
  const std::size_t s = FindSection(section);
  // A new section goes at the end of the file, its header directly followed by the key line.
  if (s == npos) {
    std::string header;
    header.reserve(section.size() + 2);
    header.append(1, '[').append(section).append(1, ']');
    lines_.push_back(std::move(header));
    lines_.push_back(std::move(line));
    return;
  }
  const std::size_t k = FindKey(s, key);
  if (k != npos) {
    lines_[k] = std::move(line);
    return;
  }
  // After the last non-blank line of the section, so that a blank line that
  // separates it from the next section stays where it is.
  std::size_t insertAt = s + 1;
  // Example: for [A], x=1, blank, [B], insertAt ends at 2, so y=2 lands after x=1 and the blank
  // line still comes before [B]. An empty section inserts right after its header.
  for (std::size_t i = s + 1; i < lines_.size() && !SectionName(lines_[i]); ++i)
    if (!Trim(lines_[i]).empty()) insertAt = i + 1;
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(insertAt), std::move(line));
}

void IniFile::WriteInteger(std::string_view section, std::string_view key, std::int32_t value) {
  WriteString(section, key, std::to_string(value));
}

void IniFile::WriteFlag(std::string_view section, std::string_view key, bool value) {
  WriteString(section, key, value ? "1" : "0");
}

void IniFile::WriteFloat(std::string_view section, std::string_view key, float value) {
  WriteString(section, key, FloatToText(static_cast<double>(value)));
}

std::string IniFile::Text() const {
  // Every line gets an end-of-line, so the text always ends with one unless there are no lines.
  std::string out(bom_ ? kUtf8Bom : std::string_view());
  const char* eol = crlf_ ? "\r\n" : "\n";
  for (const std::string& line : lines_) {
    out += line;
    out += eol;
  }
  return out;
}

void IniFile::Save(const std::string& path) const {
  std::string why;
  // WriteFileAtomically fills why on failure, and the exception carries it as Reason().
  if (!WriteFileAtomically(path, Text(), &why))
    throw IniWriteError(Format("Unable to write to %s", path.c_str()), why);
}

}  // namespace vx
