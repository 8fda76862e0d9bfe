// The outside programs signing runs (osslsigncode, openssl): started with
// an exact argument list and no shell, the key's password handed over on
// standard input so that no command line ever holds it, and no terminal to
// ask on. Also the private folder a signing run keeps its scratch files in.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "packer/base/interrupts.h"
#include "packer/base/result.h"

namespace packer {

struct ToolRun {
    int status = 0;      // the exit status; -1 when the program was ended by a signal
    std::string output;  // its standard output and error, together
};

// Runs `arguments` (the program is looked up on PATH) with `input` on its
// standard input, and waits for it. Fails only when it cannot be started.
Result<ToolRun> run_tool(const std::vector<std::string>& arguments, const std::string& input);

// The first line of a tool's output that tells a person what went wrong:
// not a prompt, not one of the library's coded error dumps.
std::string tool_reason(const std::string& output);

// A folder only this user can enter (0700), removed with all it holds when
// the object goes.
class PrivateFolder {
   public:
    static Result<PrivateFolder> create();
    PrivateFolder(PrivateFolder&& other) noexcept;
    PrivateFolder& operator=(PrivateFolder&&) = delete;
    PrivateFolder(const PrivateFolder&) = delete;
    ~PrivateFolder();
    const std::filesystem::path& path() const { return path_; }

   private:
    explicit PrivateFolder(std::filesystem::path path) : path_(std::move(path)), guard_(path_) {}
    std::filesystem::path path_;
    ScratchGuard guard_;
};

}  // namespace packer
