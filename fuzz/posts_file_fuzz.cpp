// posts.dat as another program or a damaged disk may leave it: loading it, and showing each
// record's row and topic address, must be safe for any bytes.
#include <cstddef>
#include <cstdint>

#include "app/post_row_text.h"
#include "records/posts_file.h"
#include "fuzz_folder.h"
#include "listener/checker_request.h"
#include "records/setup_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  PutInFuzzFolder("posts.dat", data, size);
  PostList posts;
  if (LoadPosts(posts) != kPostsDone) return 0;
  SSetupData setup;
  ApplySetupDefaults(setup);
  for (const auto& post : posts) {
    for (int column = 0; column < kPostColumnCount; ++column) {
      PostColumnText(post->info, static_cast<PostColumn>(column));
    }
    if (const auto start = StartFromList(post->info)) BuildTopicAddress(setup, post->info, *start);
    BuildTopicAddress(setup, post->info, StartAfterEvent(post->info, false));
  }
  return 0;
}
