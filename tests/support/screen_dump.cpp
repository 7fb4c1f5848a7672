#include "tests/support/screen_dump.h"

#include <cstddef>

ScreenDump ParseScreenDump(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  // A whole dump has as many attribute rows as text rows, so its separator
  // is the middle line (a text row may read "--" too). A dump cut short is
  // split at its first "--".
  size_t separator = lines.size();
  if (lines.size() % 2 == 1 && lines[lines.size() / 2] == "--") {
    separator = lines.size() / 2;
  } else {
    for (size_t i = 0; i < lines.size() && separator == lines.size(); i++)
      if (lines[i] == "--") separator = i;
  }
  ScreenDump d;
  d.rows.assign(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(separator));
  if (separator < lines.size())
    d.attributes.assign(lines.begin() + static_cast<std::ptrdiff_t>(separator) + 1, lines.end());
  d.complete =
      separator < lines.size() && d.attributes.size() == d.rows.size() && text.back() == '\n';
  return d;
}

int DumpAttribute(const ScreenDump& dump, int row, int col) {
  if (row < 1 || row > static_cast<int>(dump.attributes.size()) || col < 1) return -1;
  const std::string& hex = dump.attributes[static_cast<size_t>(row - 1)];
  size_t at = 2 * static_cast<size_t>(col - 1);
  if (at + 2 > hex.size()) return -1;
  return std::stoi(hex.substr(at, 2), nullptr, 16);
}
