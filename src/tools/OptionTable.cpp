/*
 * Walks the command line once, matching each argument exactly against the table's names by linear
 * search, and hands everything else to the positional callback.
 */
#include "tools/OptionTable.h"

#include <algorithm>

namespace vx::tools {

void ParseOptions(std::span<const Option> table, int argc, const char* const* argv,
                  const std::function<void(const std::string&)>& positional) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const auto option =
        std::find_if(table.begin(), table.end(), [&](const Option& o) { return o.name == arg; });
    if (option == table.end()) {
      // "-" alone has size 1, so it goes to positional; "-x" is refused.
      if (arg.size() > 1 && arg[0] == '-') throw OptionError("unknown option " + arg);
      positional(arg);
      continue;
    }
    std::string value;
    if (option->takesValue) {
      // At the end of argv, or with an empty next argument, the value stays empty and is refused
      // as missing.
      if (i + 1 < argc) value = argv[++i];
      if (value.empty()) throw OptionError(arg + " needs " + std::string(option->valueName));
    }
    option->handle(value);
  }
}

}  // namespace vx::tools
