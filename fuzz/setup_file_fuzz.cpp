// setup.dat as any editor or damaged disk may leave it: reading it, and building the checker's
// requests and the topic addresses from it, must be safe for any bytes.
#include <cstddef>
#include <cstdint>

#include "fuzz_folder.h"
#include "listener/checker_request.h"
#include "records/setup_file.h"
#include "support/memory_password_store.h"
#include "text/fixed_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  PutInFuzzFolder("setup.dat", data, size);
  SSetupData setup{};
  MemoryPasswordStore passwords;
  if (!LoadSetupFile({setup, passwords})) return 0;
  SPostInfo post{};
  post.postId = 4294967295u;
  StoreField(post.session, "77");
  BuildCheckerRequest(setup, post.postId, CheckerQuestion::kTitle);
  BuildCheckerRequest(setup, post.postId, CheckerQuestion::kReplies);
  BuildTopicAddress(setup, post, 30);
  return 0;
}
