// The launcher image's own safety: address-space randomisation and data
// execution prevention on, no section both writable and executable, and
// imports from the four system libraries the launcher uses and no others.
#pragma once

#include <string>
#include <vector>

#include "packer/image/pe_image.h"

namespace packer {

// The DLL names in the import and delay-import tables, as stored.
std::vector<std::string> imported_libraries(const PeImage& image,
                                            std::vector<std::string>& problems);

// One sentence per broken rule.
std::vector<std::string> image_safety_problems(const PeImage& image);

}  // namespace packer
