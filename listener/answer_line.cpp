/*
 * Trims the first line before measuring it and drops control bytes last, so those still count
 * towards `longest`.
 */
#include "listener/answer_line.h"

#include <algorithm>
#include <iterator>

#include "text/fixed_text.h"

std::string AnswerLine(std::string_view body, size_t longest) {
  std::string_view line = TrimBlanks(body.substr(0, body.find_first_of("\r\n")));
  if (line.size() > longest) {
    // For "abж" (4 bytes) and a limit of 3, line[3] continues a character, so the cut backs up to
    // 2.
    size_t cut = longest;
    while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
    line = line.substr(0, cut);
  }
  std::string shown;
  std::copy_if(line.begin(), line.end(), std::back_inserter(shown),
               [](char c) { return static_cast<unsigned char>(c) >= 32 && c != 127; });
  return shown;
}
