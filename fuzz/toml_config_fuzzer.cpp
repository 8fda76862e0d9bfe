// The reader of the TOML configuration and of --set assignments: any text
// gives a plan whose every entry holds a value and one NUL, or an error.
#include <fuzzer/FuzzedDataProvider.h>

#include <string>

#include "fuzz/fuzz_support.h"
#include "packer/settings/pack_config.h"

using namespace packer;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    WrapRequest request;
    const int sets = input.ConsumeIntegralInRange(0, 3);
    for (int i = 0; i < sets; ++i) request.sets.push_back(input.ConsumeRandomLengthString(200));
    const std::string text = input.ConsumeRemainingBytesAsString();
    request.config = fuzz::write_scratch(
        "corvanel.toml", reinterpret_cast<const uint8_t*>(text.data()), text.size());
    Result<PackPlan> plan = make_pack_plan(request);
    if (!plan) {
        FUZZ_CHECK(!plan.message().empty());
        return 0;
    }
    for (const auto& [id, stored] : plan->entries) {
        FUZZ_CHECK(!stored.empty() && stored.back() == 0);
    }
    return 0;
}
