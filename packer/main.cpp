/*
 * Prints the name joined to the CORVANEL_VERSION string literal, then exits.
 */
#include <cstdio>

int main() {
    std::puts("corvanel " CORVANEL_VERSION);
    return 0;
}
