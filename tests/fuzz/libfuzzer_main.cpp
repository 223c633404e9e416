// One libFuzzer program per target: PQ_FUZZ_TARGET is its index in kTargets.
#include "tests/fuzz/fuzz_entries.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  pq::fuzz::kTargets[PQ_FUZZ_TARGET].run(data, size);
  return 0;
}
