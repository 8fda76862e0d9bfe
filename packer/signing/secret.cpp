#include "packer/signing/secret.h"

#include <cstdlib>

#ifdef __linux__
#include <sys/prctl.h>
#endif

namespace packer {
namespace {

std::string& taken() {
    static std::string value;
    return value;
}

// Writes the compiler may not drop as dead stores.
void clear_bytes(void* data, std::size_t size) {
    volatile unsigned char* bytes = static_cast<volatile unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = 0;
}

}  // namespace

void take_secret_variable(const char* variable) {
    const char* value = std::getenv(variable);
    if (!value) return;
    taken() = value;
    hold_secret();
#ifdef _WIN32
    _putenv_s(variable, "");
#else
    // The environment's own copy is overwritten before it is dropped.
    clear_bytes(const_cast<char*>(value), std::char_traits<char>::length(value));
    unsetenv(variable);
#endif
}

std::string secret_from_environment() { return taken(); }

void hold_secret() {
#ifdef __linux__
    prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
#endif
}

void wipe(std::string& text) {
    clear_bytes(text.data(), text.size());
    text.clear();
}

void wipe(Bytes& bytes) {
    clear_bytes(bytes.data(), bytes.size());
    bytes.clear();
}

}  // namespace packer
