// The identities of an installer package: GUIDs as Windows Installer writes
// them, derived from names so that the same inputs give the same package,
// and the SHA-1 digest that names a package's contents.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "packer/base/le_bytes.h"
#include "packer/base/result.h"

namespace packer {

// A GUID's 16 bytes in the order its text shows them.
using Guid = std::array<std::uint8_t, 16>;

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper case, as packages store it.
std::string guid_text(const Guid& guid);
// The text with or without braces, either case.
std::optional<Guid> parse_guid(std::string_view text);

// The name-based GUID (version 5, SHA-1) of `name` in the namespace `space`.
Guid derived_guid(const Guid& space, std::string_view name);

// SHA-1 (or SHA-256) over everything given, in order.
class Digest {
   public:
    enum class Kind { sha1, sha256 };
    explicit Digest(Kind kind = Kind::sha1);
    Digest(const Digest&) = delete;
    Digest& operator=(const Digest&) = delete;
    ~Digest();
    void add(ByteView data);
    void add(std::string_view text);
    // Every byte of `file`, read a chunk at a time.
    Status add_file(const std::filesystem::path& file);
    // The digest's 20 (or 32) bytes, or in lower-case hex; either spends the
    // object.
    Bytes finish_raw();
    std::string finish();

   private:
    struct State;
    State* state_;
};

}  // namespace packer
