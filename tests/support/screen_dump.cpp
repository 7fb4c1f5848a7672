#include "tests/support/screen_dump.h"

ScreenDump ParseScreenDump(const std::string& text) {
  ScreenDump d;
  bool separator = false;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    std::string line = text.substr(start, end == std::string::npos ? end : end - start);
    start = end == std::string::npos ? text.size() : end + 1;
    if (!separator && line == "--") {
      separator = true;
      continue;
    }
    (separator ? d.attributes : d.rows).push_back(line);
  }
  d.complete =
      separator && !text.empty() && text.back() == '\n' && d.attributes.size() == d.rows.size();
  return d;
}

int DumpAttribute(const ScreenDump& dump, int row, int col) {
  if (row < 1 || row > static_cast<int>(dump.attributes.size()) || col < 1) return -1;
  const std::string& hex = dump.attributes[static_cast<size_t>(row - 1)];
  size_t at = 2 * static_cast<size_t>(col - 1);
  if (at + 2 > hex.size()) return -1;
  return std::stoi(hex.substr(at, 2), nullptr, 16);
}
