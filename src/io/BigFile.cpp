/*
 * Turns a table of 32-bit counts into a byte string, each entry as four bytes with the least
 * significant first, and writes that string to a file through stdio. The whole byte image is built
 * before the file is opened.
 */
#include "io/BigFile.h"

#include <cstdio>

#include "common/Constants.h"

namespace vx {

std::string BigFileBytes(const std::uint32_t* table) {
  // Starts zero-filled at kMossbauerTableBytes; the loop fills bytes 4*i to 4*i+3, so that size
  // has to be at least four times kMossbauerTableSize. For example, 0x01020304 becomes the bytes
  // 04 03 02 01.
  std::string bytes(kMossbauerTableBytes, '\0');
  for (int i = 0; i < kMossbauerTableSize; ++i) {
    const std::uint32_t v = table[i];
    bytes[4 * i + 0] = static_cast<char>(v & 0xFF);
    bytes[4 * i + 1] = static_cast<char>((v >> 8) & 0xFF);
    bytes[4 * i + 2] = static_cast<char>((v >> 16) & 0xFF);
    bytes[4 * i + 3] = static_cast<char>((v >> 24) & 0xFF);
  }
  return bytes;
}

BigSaveResult WriteBigFile(const std::string& path, const std::uint32_t* table) {
  // Snapshot first so the write itself is a single call of the whole table.
  const std::string bytes = BigFileBytes(table);
  // Mode "wb" creates the file or truncates it, so an existing file's old content is gone from
  // here on.
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return BigSaveResult::OpenFailed;
  const std::size_t written = std::fwrite(bytes.data(), 1, bytes.size(), f);
  // The flush result is checked apart from the close result, so an error in the buffered write is
  // not lost.
  const bool flushed = std::fflush(f) == 0;
  const bool closed = std::fclose(f) == 0;
  if (written != bytes.size() || !flushed || !closed) return BigSaveResult::WriteFailed;
  return BigSaveResult::Saved;
}

}  // namespace vx
