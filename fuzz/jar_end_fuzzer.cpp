// The reader of a JAR's end behind an image: the end record, the central
// directory and the manifest, wherever the archive starts in the file. An
// archive it accepts lies inside the file.
#include <fuzzer/FuzzedDataProvider.h>

#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "packer/base/file_io.h"
#include "packer/jar/jar_check.h"

using namespace packer;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    // Some bytes standing in for the image in front of the archive.
    const size_t image = input.ConsumeIntegralInRange<size_t>(0, 600);
    const std::vector<uint8_t> archive = input.ConsumeRemainingBytes<uint8_t>();
    std::vector<uint8_t> file_bytes(image, 0x4d);
    file_bytes.insert(file_bytes.end(), archive.begin(), archive.end());
    const auto path = fuzz::write_scratch("app.jar", file_bytes.data(), file_bytes.size());

    for (uint64_t start : {uint64_t{0}, uint64_t{image}}) {
        Result<InputFile> file = InputFile::open(path);
        FUZZ_CHECK(file.ok());
        Result<ArchiveInfo> info = inspect_archive(*file, start);
        if (!info) continue;
        FUZZ_CHECK(info->offset + info->size == file_bytes.size());
        FUZZ_CHECK(info->offset <= file_bytes.size());
    }
    manifest_main_class(
        std::string_view(reinterpret_cast<const char*>(archive.data()), archive.size()));
    return 0;
}
