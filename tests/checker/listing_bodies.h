#pragma once
// Engines' listing pages written as each engine writes them, for fakes of the engines.
#include <string>
#include <vector>

#include "checker/engines/reading/forum_engine.h"

// The page of `engine`'s listing that shows `topics` in that order; their counts written in the
// engine's own unit (posts where it counts posts) and their times in its own format.
std::string ListingBody(const std::string& engine, const std::vector<ListedTopic>& topics);

// The same for the engines whose listing is JSON, and those whose listing is an RSS feed; empty
// for an engine of the other kind.
std::string JsonListingBody(const std::string& engine, const std::vector<ListedTopic>& topics);
std::string RssListingBody(const std::string& engine, const std::vector<ListedTopic>& topics);
