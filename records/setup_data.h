/*
 * Fixes the byte layout of the settings, so that the struct can be read from and written to disk
 * as it stands. Packing removes the padding, and the assertions stop the build when a field moves
 * or changes size.
 */
#pragma once
// All settings, as they lie in setup.dat: 2442 packed bytes, little-endian, Windows-1251 text.
#include <bit>
#include <cstddef>
#include <cstdint>

static_assert(std::endian::native == std::endian::little, "the record files are little-endian");

#pragma pack(push, 1)
struct SSetupData {
  char checkerUrl[512];
  char checkerPostVar[100];
  char nameKey[100];
  char repliesKey[100];
  char forumUrl[512];
  char topicVar[100];
  char forumVar[100];
  char sessionVar[100];
  char startVar[100];
  char extraVars[255];
  // Packing leaves this at offset 1979, which is not a multiple of four: copy the value instead of
  // taking a pointer to it.
  int32_t interval;  // seconds between passes
  char proxyHost[255];
  int32_t proxyPort;
  char proxyLogin[100];
  char proxyPassword[100];  // in memory only; the file always holds zeros here
};
#pragma pack(pop)

// Each offset is the previous one plus that field's size: extraVars at 1724 plus 255 gives 1979,
// and proxyPassword at 2342 plus 100 gives the total.
static_assert(sizeof(SSetupData) == 2442);
static_assert(offsetof(SSetupData, checkerUrl) == 0);
static_assert(offsetof(SSetupData, checkerPostVar) == 512);
static_assert(offsetof(SSetupData, nameKey) == 612);
static_assert(offsetof(SSetupData, repliesKey) == 712);
static_assert(offsetof(SSetupData, forumUrl) == 812);
static_assert(offsetof(SSetupData, topicVar) == 1324);
static_assert(offsetof(SSetupData, forumVar) == 1424);
static_assert(offsetof(SSetupData, sessionVar) == 1524);
static_assert(offsetof(SSetupData, startVar) == 1624);
static_assert(offsetof(SSetupData, extraVars) == 1724);
static_assert(offsetof(SSetupData, interval) == 1979);
static_assert(offsetof(SSetupData, proxyHost) == 1983);
static_assert(offsetof(SSetupData, proxyPort) == 2238);
static_assert(offsetof(SSetupData, proxyLogin) == 2242);
static_assert(offsetof(SSetupData, proxyPassword) == 2342);
