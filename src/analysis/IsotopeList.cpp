/*
 * Splits the isotope list text into items and loads the list from disk. Every failure to read the
 * file becomes an IsotopeListError that names the file and its folder.
 */
#include "analysis/IsotopeList.h"

#include <filesystem>

#include "common/SmallFile.h"

namespace vx {

std::vector<std::string> ParseIsotopeList(std::string_view text) {
  std::vector<std::string> items;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t eol = text.find('\n', pos);
    const std::size_t next = eol == std::string_view::npos ? text.size() : eol + 1;
    if (eol == std::string_view::npos) eol = text.size();
    std::string_view line = text.substr(pos, eol - pos);
    // Dropping the carriage return first means a CRLF blank line also ends the list; a line of
    // only spaces is not empty and stays an item.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) break;
    if (line.front() != kIsotopeListComment) items.emplace_back(line);
    pos = next;
  }
  return items;
}

namespace {

[[noreturn]] void Fail(const std::string& path, const char* what, const std::string& why) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::path full = fs::absolute(fs::path(path), ec);
  // When the path cannot be made absolute, the message names it as given, and a bare name then
  // gets the folder ".".
  if (ec) full = fs::path(path);
  std::string folder = full.parent_path().string();
  if (folder.empty()) folder = ".";
  throw IsotopeListError("Cannot " + std::string(what) + " the isotope list \"" +
                         full.filename().string() + "\" in the folder \"" + folder + "\": " + why);
}

}  // namespace

std::vector<std::string> LoadIsotopeList(const std::string& path) {
  const SmallFile file = ReadSmallFile(path);
  switch (file.status) {
    case SmallFile::Status::Read:
      return ParseIsotopeList(file.text);
    // A missing file is reported as "Cannot open", and every other failure as "Cannot read".
    case SmallFile::Status::Missing:
      Fail(path, "open", SmallFileProblem(file));
    case SmallFile::Status::Unreadable:
    case SmallFile::Status::NotRegular:
    case SmallFile::Status::TooLarge:
      break;
  }
  Fail(path, "read", SmallFileProblem(file));
}

}  // namespace vx
