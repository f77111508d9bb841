#pragma once
// A topic's address typed or pasted where a topic number is asked for: what of it the program
// can hand to the checker, and the line that says why it cannot.
#include <cstddef>
#include <string_view>

enum class PastedAddress {
  kNone,          // does not start with http:// or https://: a number, or nothing usable
  kAddress,       // fit to be resolved by the checker
  kBlanksInside,  // a blank or control character within it
  kNoHost,
  kUserName,  // a user name or password before the host
  kTooLong,
};

// The encoded request still fits the head of a request that a checker reads (8 KiB) when every
// byte of the address takes three.
inline constexpr size_t kLongestAddress = 2000;

// Reads text already trimmed of blanks at both ends, UTF-8 as the clipboard gives it.
PastedAddress ReadPastedAddress(std::string_view text);
// The line the user is told, UTF-8; empty for kNone and kAddress.
const char* PastedAddressProblem(PastedAddress reading);
