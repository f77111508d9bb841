/*
 * Finds topic ids in an address by trying each place where the forum's part could end.
 * ForumFolderEnds lists those places from the site's root inwards, and TopicIdsAt puts the rest
 * after one of them to every engine. TopicIdsIn stops at the first place that yields a reading.
 */
#include "checker/bridge/topic_address.h"

#include <algorithm>

#include "checker/engines/engine_list.h"
#include "text/ascii_lowered.h"

namespace {

// Where the path of an http or https address starts (or its query, when it has no path); its
// end when it has neither. None for anything else.
std::optional<size_t> PathStart(std::string_view address) {
  const size_t scheme = address.find("://");
  if (scheme == std::string_view::npos) return std::nullopt;
  const std::string name = AsciiLowered(address.substr(0, scheme));
  if (name != "http" && name != "https") return std::nullopt;
  // The search starts past "://", whose own slashes would otherwise pass for the path.
  return std::min(address.find_first_of("/?", scheme + 3), address.size());
}

}  // namespace

std::vector<TopicIdReading> TopicIdsAt(std::string_view pathAndQuery) {
  std::vector<TopicIdReading> readings;
  for (const ForumEngine* engine : AllEngines()) {
    const auto id = engine->topicIdIn(pathAndQuery);
    if (!id) continue;
    // Engines that agree share a reading: two reading 5 and one reading 7 give two entries.
    auto same = std::find_if(readings.begin(), readings.end(),
                             [&](const TopicIdReading& reading) { return reading.id == *id; });
    if (same == readings.end()) same = readings.insert(readings.end(), {*id, {}});
    same->engines.push_back(engine);
  }
  return readings;
}

std::vector<size_t> ForumFolderEnds(std::string_view address) {
  address = address.substr(0, address.find('#'));
  const auto start = PathStart(address);
  if (!start) return {};
  const std::string_view path = address.substr(*start);
  std::vector<size_t> ends = {*start};
  // Slashes in the query are no folders: "/a/b?c/d" ends at the root and after "/a" only.
  for (size_t next = path.find('/', 1); next != std::string_view::npos && next < path.find('?');
       next = path.find('/', next + 1)) {
    ends.push_back(*start + next);
  }
  return ends;
}

std::vector<TopicIdReading> TopicIdsIn(std::string_view address) {
  address = address.substr(0, address.find('#'));
  for (const size_t end : ForumFolderEnds(address)) {
    const std::string_view rest = address.substr(end);
    auto readings = TopicIdsAt(rest.empty() ? "/" : rest);
    if (!readings.empty()) return readings;
  }
  return {};
}
