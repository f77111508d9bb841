#pragma once
// A change found by the listener, kept until its popup is shown.
#include <cstdint>
#include <list>
#include <string>

#include "listener/post_check.h"
#include "records/post_info.h"
#include "records/setup_data.h"
#include "resources/post_event_kind.h"

struct SPostEventInfo {
  std::string name;          // the title when the event was made, Windows-1251
  std::string url;           // the page a left click opens; empty for a removed topic
  uint8_t kind = kNewReply;  // a PostEventKind
  uint64_t serial = 0;       // the record's serial: the user may remove it meanwhile
  int32_t replies = 0;
  int32_t lastViewed = 0;
  int32_t before = 0;  // the count before the change: the removed replies are counted from it
};

using pe_list = std::list<SPostEventInfo>;

// The notice of a change, made with the record as the change left it.
SPostEventInfo EventOf(const SPostInfo& post, uint64_t serial, const SSetupData& setup,
                       const CountChange& change);

// The popup message of an event, Windows-1251; empty for an unknown kind.
std::string EventText(const SPostEventInfo& event);

// The countdown field's text for `seconds` left; the checking text at 0 and below.
std::string CountdownText(int32_t seconds);
