/*
 * Writes an engine's listing as JSON, or as RSS when that comes back empty.
 */
#include "checker/listing_bodies.h"

std::string ListingBody(const std::string& engine, const std::vector<ListedTopic>& topics) {
  const std::string json = JsonListingBody(engine, topics);
  return json.empty() ? RssListingBody(engine, topics) : json;
}
