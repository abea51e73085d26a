#include "analysis/IsotopeList.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

namespace vx {

std::vector<std::string> ParseIsotopeList(std::string_view text) {
  std::vector<std::string> items;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t eol = text.find('\n', pos);
    const std::size_t next = eol == std::string_view::npos ? text.size() : eol + 1;
    if (eol == std::string_view::npos) eol = text.size();
    std::string_view line = text.substr(pos, eol - pos);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) break;
    if (line.front() != kIsotopeListComment) items.emplace_back(line);
    pos = next;
  }
  return items;
}

namespace {

[[noreturn]] void Fail(const std::string& path, const char* what, int error) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::path full = fs::absolute(fs::path(path), ec);
  if (ec) full = fs::path(path);
  std::string folder = full.parent_path().string();
  if (folder.empty()) folder = ".";
  throw IsotopeListError("Cannot " + std::string(what) + " the isotope list \"" +
                         full.filename().string() + "\" in the folder \"" + folder +
                         "\": " + std::strerror(error));
}

}  // namespace

std::vector<std::string> LoadIsotopeList(const std::string& path) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!f) Fail(path, "open", errno);
  std::string text;
  char buf[4096];
  std::size_t n;
  errno = 0;
  while ((n = std::fread(buf, 1, sizeof buf, f.get())) > 0) text.append(buf, n);
  if (std::ferror(f.get())) Fail(path, "read", errno != 0 ? errno : EIO);
  return ParseIsotopeList(text);
}

}  // namespace vx
