// Feeds arbitrary posted-message texts to the bridge, several per input, and holds what each
// one caused against the rules for answering posted messages. The input is the posting
// page's address, then each text, separated by NUL bytes.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "bridge_fakes.h"
#include "fuzz/bridge_fuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  shell::testing::RecordingBridge recording;
  shell::fuzzing::BridgeProbe probe(recording.bridge);
  shell::fuzzing::post_and_check(probe, {reinterpret_cast<const char*>(data), size},
                                 [&] { recording.answer_kept(); });
  return 0;
}
