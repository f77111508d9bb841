#include "checker/engines/reading/structured_data.h"

#include <algorithm>
#include <iterator>
#include <utility>
#include <vector>

#include "checker/engines/reading/engine_reading.h"
#include "checker/engines/reading/html_reading.h"
#include "text/ascii_lowered.h"

namespace {

// A type as schema.org names it, by its bare name or its address: "DiscussionForumPosting".
std::string BareType(std::string_view type) {
  for (const std::string_view prefix : {"http://schema.org/", "https://schema.org/"}) {
    if (type.substr(0, prefix.size()) == prefix) {
      type.remove_prefix(prefix.size());
      break;
    }
  }
  while (!type.empty() && type.back() == '/') type.remove_suffix(1);
  return std::string(type);
}

bool IsCommentAction(std::string_view type) {
  const std::string bare = BareType(type);
  return bare == "CommentAction" || bare == "ReplyAction";
}

// What one JSON object (or microdata item) has said so far.
struct Thing {
  bool array = false;   // an array, which only passes its key on to its items
  std::string key;      // the member this container is the value of
  std::string current;  // the member being read, in an object
  std::vector<std::string> types;
  std::optional<std::string> headline, name;
  std::optional<int64_t> commentCount, answerCount, interactions, commentInteractions;
  bool countsComments = false;         // an InteractionCounter of comments
  std::vector<std::string> addresses;  // url, @id, mainEntityOfPage
  std::optional<PostingData> own;      // what its mainEntity holds

  bool Is(std::string_view type) const {
    return std::find(types.begin(), types.end(), type) != types.end();
  }
  bool IsPage() const { return Is("WebPage") || Is("ItemPage") || Is("QAPage"); }
  std::optional<int64_t> Comments() const {
    return commentCount ? commentCount : commentInteractions;
  }
  std::optional<PostingData> Posting() const {
    if (Is("DiscussionForumPosting")) {
      return PostingData{headline.value_or(name.value_or("")), Comments(), addresses};
    }
    if (!own) return std::nullopt;
    PostingData posting = *own;
    // A question may leave its answers to the page's own count of them.
    if (Is("QAPage") && !own->replies) posting.replies = Comments();
    posting.addresses.insert(posting.addresses.end(), addresses.begin(), addresses.end());
    return posting;
  }
  std::optional<PostingData> Question() const {
    if (!Is("Question")) return std::nullopt;
    return PostingData{name.value_or(headline.value_or("")), answerCount, addresses};
  }
};

// Finds the posting in one block of JSON-LD, or in the page's microdata items, keeping one
// Thing a level of nesting.
class PostingFinder final : public JsonEvents {
 public:
  std::vector<PostingData>& Found() { return found_; }

  void Open(bool array) override {
    Thing thing;
    thing.array = array;
    thing.key = KeyHere();
    open_.push_back(std::move(thing));
  }
  void Key(std::string name) override {
    if (!open_.empty()) open_.back().current = std::move(name);
  }
  void Value(JsonField value) override {
    Thing* thing = Innermost();
    if (!thing) return;
    const std::string key = KeyHere();
    const std::optional<int64_t> count = CountValue(value);
    if (value.kind == JsonKind::kString) {
      if (key == "@type") thing->types.push_back(BareType(value.text));
      if (key == "headline" && !thing->headline) thing->headline = value.text;
      if (key == "name" && !thing->name) thing->name = value.text;
      if (key == "interactionType" && IsCommentAction(value.text)) thing->countsComments = true;
      if (key == "url" || key == "@id" || key == "mainEntityOfPage") {
        thing->addresses.push_back(value.text);
      }
    }
    if (key == "commentCount" && !thing->commentCount) thing->commentCount = count;
    if (key == "answerCount" && !thing->answerCount) thing->answerCount = count;
    if (key == "userInteractionCount" && !thing->interactions) thing->interactions = count;
  }
  void Close() override {
    if (open_.empty()) return;
    const Thing done = std::move(open_.back());
    open_.pop_back();
    if (done.array) return;
    Thing* parent = Innermost();
    // The items of a graph stand as if each were alone.
    if (!parent || done.key == "@graph") {
      if (auto posting = done.Posting()) found_.push_back(std::move(*posting));
      return;
    }
    if (done.key == "mainEntity" && parent->IsPage() && !parent->own) {
      parent->own = parent->Is("QAPage") ? done.Question() : done.Posting();
    } else if (done.key == "mainEntityOfPage") {
      parent->addresses.insert(parent->addresses.end(), done.addresses.begin(),
                               done.addresses.end());
    } else if (done.key == "interactionStatistic" && done.countsComments && done.interactions &&
               !parent->commentInteractions) {
      parent->commentInteractions = done.interactions;
    } else if (done.key == "interactionType" &&
               std::any_of(done.types.begin(), done.types.end(), IsCommentAction)) {
      parent->countsComments = true;
    }
  }

 private:
  // The member a value here belongs to: an array's items are its own member's.
  std::string KeyHere() const {
    if (open_.empty()) return {};
    return open_.back().array ? open_.back().key : open_.back().current;
  }
  // The object being read, past the arrays it is in; none at the top.
  Thing* Innermost() {
    for (auto thing = open_.rbegin(); thing != open_.rend(); ++thing) {
      if (!thing->array) return &*thing;
    }
    return nullptr;
  }

  std::vector<Thing> open_;
  std::vector<PostingData> found_;
};

// The host of an address, lowercased, a leading "www." aside, and the rest from the path on,
// without its fragment and a trailing slash. An address without "//" has no host.
std::pair<std::string, std::string> HostAndPath(std::string_view address) {
  std::string host;
  if (const size_t scheme = address.find("//");
      scheme != std::string_view::npos &&
      address.substr(0, scheme).find('/') == std::string_view::npos) {
    address.remove_prefix(scheme + 2);
    const size_t end = std::min(address.find_first_of("/?#"), address.size());
    std::string_view authority = address.substr(0, end);
    address.remove_prefix(end);
    authority.remove_prefix(authority.rfind('@') + 1);
    authority = authority.substr(0, authority.find(':'));
    host = AsciiLowered(authority);
    if (host.rfind("www.", 0) == 0) host.erase(0, 4);
  }
  std::string path(address.substr(0, address.find('#')));
  const size_t query = std::min(path.find('?'), path.size());
  if (query > 0 && path[query - 1] == '/') path.erase(query - 1, 1);
  return {host, path};
}

}  // namespace

std::vector<PostingData> ReadPostingData(std::string_view utf8) {
  std::vector<std::string> blocks;
  PostingFinder microdata;
  if (!ReadSchemaData(utf8, blocks, microdata)) return {};
  std::vector<PostingData> postings;
  for (const std::string& block : blocks) {
    PostingFinder finder;
    // A block that does not read is left out, as search engines leave it.
    if (!ReadJsonEvents(block, finder)) continue;
    std::move(finder.Found().begin(), finder.Found().end(), std::back_inserter(postings));
  }
  std::move(microdata.Found().begin(), microdata.Found().end(), std::back_inserter(postings));
  return postings;
}

bool NamesTopic(std::string_view address, const AskedTopic& topic) {
  const auto [host, path] = HostAndPath(address);
  const auto [topicHost, topicPath] = HostAndPath(topic.address);
  if (!host.empty() && host != topicHost) return false;
  return (topic.idIn && topic.idIn(path) == topic.id) || path == topicPath;
}

TopicState ReadStructuredTopic(const EngineReply& page, const AskedTopic& topic) {
  const std::vector<PostingData> postings = ReadPostingData(PageText(page));
  if (postings.empty()) return Failed("page without a posting's structured data");
  const auto named = std::find_if(postings.begin(), postings.end(), [&topic](const auto& posting) {
    return std::any_of(posting.addresses.begin(), posting.addresses.end(),
                       [&topic](const std::string& address) { return NamesTopic(address, topic); });
  });
  if (named == postings.end() && postings.size() > 1) {
    return Failed("page with several postings, none of them the topic's");
  }
  const PostingData& posting = named == postings.end() ? postings.front() : *named;
  return FoundReplies(posting.titleUtf8, posting.replies);
}
