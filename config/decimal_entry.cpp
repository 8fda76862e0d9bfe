#include "config/decimal_entry.h"

namespace {

int is_white_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

}  // namespace

int32_t parse_decimal_entry(const char* text) {
    const char* p = text;
    while (is_white_space(*p)) ++p;
    int negative = 0;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    int32_t value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        const int32_t digit = *p - '0';
        if (value > (0x7FFFFFFF - digit) / 10) break;
        value = value * 10 + digit;
    }
    return negative ? -value : value;
}
