#include "checker/bridge/topic_address.h"

#include <algorithm>

#include "checker/engines/engine_list.h"
#include "text/ascii_lowered.h"

namespace {

// The path and query of an http or https address, without its fragment; "/" when it has no
// path. None for anything else.
std::optional<std::string_view> PathAndQuery(std::string_view address) {
  const size_t scheme = address.find("://");
  if (scheme == std::string_view::npos) return std::nullopt;
  const std::string name = AsciiLowered(address.substr(0, scheme));
  if (name != "http" && name != "https") return std::nullopt;
  address = address.substr(0, address.find('#'));
  const size_t path = address.find_first_of("/?", scheme + 3);
  return path == std::string_view::npos ? "/" : address.substr(path);
}

std::vector<TopicIdReading> ReadingsOf(std::string_view pathAndQuery) {
  std::vector<TopicIdReading> readings;
  for (const ForumEngine* engine : AllEngines()) {
    const auto id = engine->topicIdIn(pathAndQuery);
    if (!id) continue;
    auto same = std::find_if(readings.begin(), readings.end(),
                             [&](const TopicIdReading& reading) { return reading.id == *id; });
    if (same == readings.end()) same = readings.insert(readings.end(), {*id, {}});
    same->engines.push_back(engine);
  }
  return readings;
}

}  // namespace

std::vector<TopicIdReading> TopicIdsIn(std::string_view address) {
  auto path = PathAndQuery(address);
  if (!path) return {};
  while (true) {
    auto readings = ReadingsOf(*path);
    const size_t next = path->find('/', 1);
    if (!readings.empty() || next == std::string_view::npos || next > path->find('?')) {
      return readings;
    }
    path->remove_prefix(next);
  }
}
