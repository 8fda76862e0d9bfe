// `corvanel wrap`: a launcher image, its configuration, icons and splash in a
// new resource section, and the JAR appended unchanged.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "packer/base/result.h"
#include "packer/commands/sign_command.h"
#include "packer/image/pe_image.h"
#include "packer/resources/resource_tree.h"
#include "packer/settings/pack_config.h"

namespace packer {

// Builds the resources the plan asks for (reading the icon and splash files).
Result<ResourceTree> build_resources(const PackPlan& plan);

// Replaces `image`'s resources with `tree` as its new last section.
Status install_resources(PeImage& image, const ResourceTree& tree);

// The whole command: nothing is written unless every check passed, and the
// output appears under its name only when complete. Notes on what it chose
// for the user (a min_version set from the class file) go to `notes`. Gives
// the warnings, one line each, that did not stop it. With `sign`, the file
// is signed before it appears.
Result<std::vector<std::string>> wrap_command(const WrapRequest& request,
                                              std::ostream* notes = nullptr,
                                              const SignOptions* sign = nullptr);

}  // namespace packer
