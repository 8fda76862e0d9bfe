// The few memory routines the compiler may emit calls to. There is no C
// runtime in the image, so they live here.
#include <stddef.h>

extern "C" {

void* memset(void* destination, int value, size_t count) {
    // The volatile output keeps the compiler from turning the loop into a call to memset, which
    // would be a call to itself.
    auto* out = static_cast<volatile unsigned char*>(destination);
    for (size_t i = 0; i < count; ++i) out[i] = static_cast<unsigned char>(value);
    return destination;
}

void* memcpy(void* destination, const void* source, size_t count) {
    auto* out = static_cast<volatile unsigned char*>(destination);
    const auto* in = static_cast<const unsigned char*>(source);
    for (size_t i = 0; i < count; ++i) out[i] = in[i];
    return destination;
}

void* memmove(void* destination, const void* source, size_t count) {
    auto* out = static_cast<volatile unsigned char*>(destination);
    const auto* in = static_cast<const unsigned char*>(source);
    // The direction matters when the ranges overlap. Moving ABC from offset 0 to 1 runs backwards:
    // C goes to 3, B to 2, A to 1. Going forwards would write A over B before B is read.
    if (out < in) {
        for (size_t i = 0; i < count; ++i) out[i] = in[i];
    } else {
        for (size_t i = count; i > 0; --i) out[i - 1] = in[i - 1];
    }
    return destination;
}

int memcmp(const void* left, const void* right, size_t count) {
    const auto* a = static_cast<const unsigned char*>(left);
    const auto* b = static_cast<const unsigned char*>(right);
    for (size_t i = 0; i < count; ++i) {
        // Unsigned bytes, so 0x80 against 0x7F gives 1.
        if (a[i] != b[i]) return a[i] - b[i];
    }
    return 0;
}

}  // extern "C"
