// Loads an image away from its preferred address, as address space
// randomisation does, and checks that the loader applied every one of its
// base relocations: each address the relocation directory names holds the
// file's value moved by the distance the image was moved.
//
//   relocation_check.exe IMAGE
//
// Prints {"moved": bool, "relocations": N, "wrong": N, "error": "..."} and
// ends with 0 when the image was moved and every relocation is right.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

int report(bool moved, unsigned relocations, unsigned wrong, const char* error) {
    printf("{\"moved\":%s,\"relocations\":%u,\"wrong\":%u,\"error\":\"%s\"}\n",
           moved ? "true" : "false", relocations, wrong, error);
    return moved && relocations > 0 && wrong == 0 && error[0] == '\0' ? 0 : 1;
}

template <typename T>
T at(const std::vector<unsigned char>& file, size_t offset) {
    T value{};
    if (offset + sizeof value <= file.size()) memcpy(&value, file.data() + offset, sizeof value);
    return value;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: relocation_check IMAGE\n");
        return 2;
    }
    FILE* input = fopen(argv[1], "rb");
    if (input == nullptr) return report(false, 0, 0, "cannot open the image");
    std::vector<unsigned char> file;
    unsigned char block[65536];
    for (size_t got; (got = fread(block, 1, sizeof block, input)) > 0;) {
        file.insert(file.end(), block, block + got);
    }
    fclose(input);

    const auto pe = at<uint32_t>(file, 0x3C);
    if (at<uint32_t>(file, pe) != IMAGE_NT_SIGNATURE) return report(false, 0, 0, "no PE image");
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(file.data() + pe);
    const uint32_t preferred = nt->OptionalHeader.ImageBase;
    const IMAGE_DATA_DIRECTORY directory =
        nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_BASERELOC];
    const auto* sections = IMAGE_FIRST_SECTION(nt);
    const unsigned section_count = nt->FileHeader.NumberOfSections;
    // The file offset of an address of the image, or 0 where it has no file bytes.
    auto offset_of = [&](uint32_t rva) -> size_t {
        for (unsigned index = 0; index < section_count; ++index) {
            const IMAGE_SECTION_HEADER& section = sections[index];
            if (rva >= section.VirtualAddress &&
                rva < section.VirtualAddress + section.SizeOfRawData) {
                return section.PointerToRawData + (rva - section.VirtualAddress);
            }
        }
        return 0;
    };

    // Loaded as a library, beside the image under another name, so that the
    // loader relocates it as it does a program started away from its
    // address (Wine relocates no program loaded as a module), and calls no
    // entry point and loads no import. The preferred address is taken first,
    // so that the loader has to move it.
    std::vector<unsigned char> library = file;
    reinterpret_cast<IMAGE_NT_HEADERS32*>(library.data() + pe)->FileHeader.Characteristics |=
        IMAGE_FILE_DLL;
    const std::string library_path = std::string(argv[1]) + ".dll";
    FILE* output = fopen(library_path.c_str(), "wb");
    if (output == nullptr || fwrite(library.data(), 1, library.size(), output) != library.size() ||
        fclose(output) != 0) {
        return report(false, 0, 0, "cannot write the library");
    }
    VirtualAlloc(reinterpret_cast<void*>(static_cast<uintptr_t>(preferred)),
                 nt->OptionalHeader.SizeOfImage, MEM_RESERVE, PAGE_NOACCESS);
    HMODULE module = LoadLibraryExA(library_path.c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES);
    if (module == nullptr) return report(false, 0, 0, "the image does not load");
    const auto* base = reinterpret_cast<const unsigned char*>(module);
    const uint32_t delta = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(base)) - preferred;

    unsigned relocations = 0;
    unsigned wrong = 0;
    const size_t start = offset_of(directory.VirtualAddress);
    if (directory.Size == 0 || start == 0) return report(delta != 0, 0, 0, "no relocations");
    for (size_t block_at = start; block_at + 8 <= start + directory.Size;) {
        const auto page = at<uint32_t>(file, block_at);
        const auto size = at<uint32_t>(file, block_at + 4);
        if (size < 8 || block_at + size > start + directory.Size) {
            return report(delta != 0, relocations, wrong, "a relocation block is malformed");
        }
        for (size_t entry = block_at + 8; entry + 2 <= block_at + size; entry += 2) {
            const auto value = at<uint16_t>(file, entry);
            if (value >> 12 == IMAGE_REL_BASED_ABSOLUTE) continue;  // padding
            if (value >> 12 != IMAGE_REL_BASED_HIGHLOW) {
                return report(delta != 0, relocations, wrong, "a relocation of another kind");
            }
            const uint32_t rva = page + (value & 0xFFF);
            uint32_t loaded = 0;
            memcpy(&loaded, base + rva, sizeof loaded);
            ++relocations;
            if (loaded != at<uint32_t>(file, offset_of(rva)) + delta) {
                ++wrong;
            }
        }
        block_at += size;
    }
    return report(delta != 0, relocations, wrong, "");
}
