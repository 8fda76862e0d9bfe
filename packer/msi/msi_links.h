// What opens the application from outside: the commands of its file types'
// menus and the link schemes it registers, read from the [msi] table.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "packer/base/result.h"

namespace packer {

class TableReader;

// A command of a file type's menu: `verb` names its registry key, `label`
// is shown, and the command starts the launcher with `arguments` (may be
// empty) and then the file.
struct ShellVerb {
    std::string verb;
    std::string label;
    std::string arguments;
};

// A link scheme ("myapp" for myapp:... links) whose links start the launcher.
struct UrlProtocol {
    std::string scheme;
    std::string description;
};

// Why `scheme` cannot be a link scheme the package registers, or nothing:
// it must be a URI scheme (a letter, then letters, digits, '+', '-', '.')
// and not one that Windows or a browser handles itself.
std::optional<std::string> scheme_problem(std::string_view scheme);

// The association's menu: "open" (as listed, else with the label "Open" and
// no arguments) first, then the others in their order.
Result<std::vector<ShellVerb>> read_verbs(const TableReader& association);

// The [[msi.protocols]] entries.
Result<std::vector<UrlProtocol>> read_protocols(const TableReader& msi);

}  // namespace packer
