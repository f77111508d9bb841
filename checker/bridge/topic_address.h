#pragma once
// A topic's address, pasted where the program asks for a topic's number: the id each engine
// reads from it, without asking any forum.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "checker/engines/reading/forum_engine.h"

struct TopicIdReading {
  uint32_t id = 0;
  std::vector<const ForumEngine*> engines;  // the engines whose topic address reads so
};

// One reading an id, in the engines' order; none when no engine reads an id from `address`. A
// forum in a folder of its site is read too: when the whole path names no topic, the path from
// its next segment on is tried.
std::vector<TopicIdReading> TopicIdsIn(std::string_view address);

// The readings of a path and query on a forum, as TopicIdsIn gives them.
std::vector<TopicIdReading> TopicIdsAt(std::string_view pathAndQuery);
// Where the forum's part of an http or https address may end, its fragment cut off: at the
// site's root first, then after each folder of the path, deeper each time. None for anything
// else.
std::vector<size_t> ForumFolderEnds(std::string_view address);
