#pragma once
#include <cstdint>
#include <string>

namespace vx {

// The "*.big" file: the Mossbauer table as 129 x 1024 little-endian unsigned
// 32-bit counts, row-major, 528384 bytes, no header.
std::string BigFileBytes(const std::uint32_t* table);

enum class BigSaveResult { Saved, OpenFailed, WriteFailed };

// Opens `path` exactly as given (created or truncated), writes the table in one
// call and closes it. A short write or a failing close is WriteFailed, never Saved.
BigSaveResult WriteBigFile(const std::string& path, const std::uint32_t* table);

}  // namespace vx
