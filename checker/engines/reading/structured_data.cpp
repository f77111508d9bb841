#include "checker/engines/reading/structured_data.h"

#include <algorithm>
#include <vector>

#include "checker/engines/reading/engine_reading.h"
#include "checker/engines/reading/html_reading.h"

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
  bool countsComments = false;     // an InteractionCounter of comments
  std::optional<PostingData> own;  // what its mainEntity or @graph holds

  bool Is(std::string_view type) const {
    return std::find(types.begin(), types.end(), type) != types.end();
  }
  bool IsPage() const { return Is("WebPage") || Is("ItemPage") || Is("QAPage"); }
  std::optional<int64_t> Comments() const {
    return commentCount ? commentCount : commentInteractions;
  }
  std::optional<PostingData> Posting() const {
    if (Is("DiscussionForumPosting")) {
      return PostingData{headline.value_or(name.value_or("")), Comments()};
    }
    // A question may leave its answers to the page's own count of them.
    if (Is("QAPage") && own && !own->replies) {
      return PostingData{own->titleUtf8, Comments()};
    }
    return own;
  }
  std::optional<PostingData> Question() const {
    if (!Is("Question")) return std::nullopt;
    return PostingData{name.value_or(headline.value_or("")), answerCount};
  }
};

// Finds the posting in one block of JSON-LD, or in the page's microdata items, keeping one
// Thing a level of nesting.
class PostingFinder final : public JsonEvents {
 public:
  const std::optional<PostingData>& Found() const { return found_; }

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
    if (!parent) {
      if (!found_) found_ = done.Posting();
      return;
    }
    if (done.key == "mainEntity" && parent->IsPage() && !parent->own) {
      parent->own = parent->Is("QAPage") ? done.Question() : done.Posting();
    } else if (done.key == "@graph" && !parent->own) {
      parent->own = done.Posting();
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
  std::optional<PostingData> found_;
};

}  // namespace

std::optional<PostingData> ReadPostingData(std::string_view utf8) {
  std::vector<std::string> blocks;
  PostingFinder microdata;
  if (!ReadSchemaData(utf8, blocks, microdata)) return std::nullopt;
  for (const std::string& block : blocks) {
    PostingFinder finder;
    // A block that does not read is left out, as search engines leave it.
    if (ReadJsonEvents(block, finder) && finder.Found()) return finder.Found();
  }
  return microdata.Found();
}

TopicState ReadStructuredTopic(const EngineReply& page) {
  const auto posting = ReadPostingData(PageText(page));
  if (!posting) return Failed("page without a posting's structured data");
  return FoundReplies(posting->titleUtf8, posting->replies);
}
