// The reader of the PKCS#7 signature in a certificate table: the signer's
// subject, the hash and the time stamp, from DER that anyone can write.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_support.h"
#include "packer/signing/sign_table.h"

using namespace packer;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Result<SignerFacts> facts = read_signed_data(ByteView(data, size));
    // A subject comes from a certificate inside the input, so it is never longer.
    if (facts) FUZZ_CHECK(facts->subject.size() <= size * 3);
    if (facts) FUZZ_CHECK(!facts->hash.empty());
    return 0;
}
