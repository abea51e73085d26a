#pragma once
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/SmallFile.h"

namespace vx {

// Raised when the settings file cannot be written: "Unable to write to <file>",
// the text the error box shows; Reason() holds the system's why, for a report
// where more room is ("Permission denied", "not a regular file").
class IniWriteError : public std::runtime_error {
 public:
  explicit IniWriteError(const std::string& message, std::string reason = {})
      : std::runtime_error(message), reason_(std::move(reason)) {}
  const std::string& Reason() const { return reason_; }

 private:
  std::string reason_;
};

// An INI text file held as its lines, read and written the way the classic
// profile functions do: "[section]" lines, "key=value" lines below them, names
// matched without regard to case, values trimmed and cut to 2047 characters.
// Lines the program does not know (comments, other keys, other sections) stay
// as they are; a new key goes to the end of its section, a new section to the
// end of the file.
class IniFile {
 public:
  IniFile() = default;
  // A missing or unreadable file is an empty one: every read gives its default.
  // So is anything but a regular file, and a file larger than kSmallFileLimit;
  // `status` (when given) says which. Never blocks, whatever lies at `path`.
  static IniFile Load(const std::string& path, SmallFile::Status* status = nullptr);
  static IniFile FromText(std::string_view text);

  std::optional<std::string> ReadString(std::string_view section, std::string_view key) const;
  // Conversions fall back to the default for missing or unconvertible values.
  std::int32_t ReadInteger(std::string_view section, std::string_view key, std::int32_t def) const;
  bool ReadFlag(std::string_view section, std::string_view key, bool def) const;
  float ReadFloat(std::string_view section, std::string_view key, float def) const;

  void WriteString(std::string_view section, std::string_view key, std::string_view value);
  void WriteInteger(std::string_view section, std::string_view key, std::int32_t value);
  void WriteFlag(std::string_view section, std::string_view key, bool value);
  // Single-precision value widened to double, in the 15-digit general form.
  void WriteFloat(std::string_view section, std::string_view key, float value);

  std::string Text() const;
  // Writes the whole file at once through a temporary file and a rename; on
  // failure the old file is left intact and IniWriteError is raised. The file
  // must be a regular one (or not exist yet) and not read-only.
  void Save(const std::string& path) const;

 private:
  // Index of the section line, or npos.
  std::size_t FindSection(std::string_view section) const;
  // Index of the key line inside the section starting at `sectionLine`, or npos.
  std::size_t FindKey(std::size_t sectionLine, std::string_view key) const;

  std::vector<std::string> lines_;
  bool crlf_ = false;
  bool bom_ = false;  // the file starts with a UTF-8 byte order mark, kept when written
};

}  // namespace vx
