// The launcher's message texts (core/messages.def), one constant each.
#pragma once

// Each constant points at its literal, so that the texts stay string
// literals, which the linker lays out and merges as such.
#define LAUNCHER_MESSAGE(name, shown, text) inline constexpr const char* name = text;
#include "core/messages.def"
#undef LAUNCHER_MESSAGE
