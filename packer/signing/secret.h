// The key's password while the packer holds it: taken out of the
// environment before any child program starts (children get it on a pipe
// or not at all), the process not dumpable while it is held, and wiped
// from memory when done.
#pragma once

#include <string>

#include "packer/base/le_bytes.h"

namespace packer {

// Moves `variable` out of the environment into the packer's keeping; once,
// first thing.
void take_secret_variable(const char* variable);

// The value taken, empty when the variable was not set.
std::string secret_from_environment();

// No core dump and no debugger attaching as this user from now on: the
// process holds a secret.
void hold_secret();

// Overwrites the text before letting it go.
void wipe(std::string& text);
void wipe(Bytes& bytes);

}  // namespace packer
