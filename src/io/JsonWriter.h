#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vx {

// A small streaming JSON writer for the command-line tool's summaries.
class JsonWriter {
 public:
  JsonWriter& BeginObject();
  JsonWriter& EndObject();
  JsonWriter& BeginArray();
  JsonWriter& EndArray();
  JsonWriter& Key(std::string_view name);
  JsonWriter& String(std::string_view value);
  JsonWriter& Number(double value);  // shortest text that reads back; null if not finite
  JsonWriter& Integer(std::int64_t value);
  JsonWriter& Bool(bool value);
  const std::string& str() const { return out_; }

 private:
  void BeforeValue();
  std::string out_;
  std::vector<bool> first_;  // per open container: no element written yet
  bool afterKey_ = false;
};

}  // namespace vx
