// The reader of a jar's manifest: any text gives a Main-Class java could
// take (trimmed, on no line of its own), or one sentence saying why not.
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "packer/jar/jar_manifest.h"

using namespace packer;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    Result<ManifestMain> manifest = read_manifest(text);
    if (!manifest) {
        FUZZ_CHECK(!manifest.message().empty());
        FUZZ_CHECK(manifest.message().find('\n') == std::string::npos);
        return 0;
    }
    const std::string& main_class = manifest->main_class;
    FUZZ_CHECK(main_class.find_first_of("\r\n") == std::string::npos);
    FUZZ_CHECK(main_class.empty() || (main_class.front() != ' ' && main_class.back() != ' '));
    FUZZ_CHECK(main_class.size() <= size);
    // The unread text is the input's own end.
    FUZZ_CHECK(manifest->unended_line.size() <= size &&
               text.substr(size - manifest->unended_line.size()) == manifest->unended_line);
    return 0;
}
