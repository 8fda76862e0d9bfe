/*
 * Builds the service registration from the entries stored in a launcher, so that the package
 * repeats what the launcher says of itself. The service and console flags are tested first, then
 * the texts are decoded from the launcher's code page, given their defaults and checked as package
 * texts. The first failure is returned with the launcher's file name and the key at fault.
 */
#include "packer/msi/msi_service.h"

#include <algorithm>

#include "config/config_ids.h"
#include "config/service_settings.h"
#include "packer/base/windows1252.h"
#include "packer/msi/msi_settings.h"
#include "packer/settings/config_values.h"

namespace packer {
namespace {

// A stored value ends at its first zero byte, or at the end of the data if it has none. A missing
// entry reads as empty, the same as an empty one.
std::string stored_bytes(const LauncherEntries& launcher, std::uint16_t id) {
    const auto entry = launcher.entries.find(id);
    if (entry == launcher.entries.end()) return {};
    const Bytes& data = entry->second;
    return std::string(data.begin(), std::find(data.begin(), data.end(), 0));
}

std::string stored_text(const LauncherEntries& launcher, std::uint16_t id) {
    return decode_from_code_page(stored_bytes(launcher, id), launcher.code_page);
}

// A text the package stores as it is: its texts are Windows-1252, as the
// [msi] table's are, and wixl's preprocessor would read a '$'.
Status check_package_text(const std::string& what, const std::string& text) {
    Result<std::string> stored = utf8_to_windows1252(text, what);
    if (!stored) return stored.failure();
    // The cast matters where char is signed: a Windows-1252 byte such as 0xe9 would be negative
    // and pass for a control character.
    for (const char c : *stored)
        if (static_cast<unsigned char>(c) < 0x20)
            return error(what + ": holds a control character");
    if (std::optional<std::string> problem = wixl_text_problem(text))
        return error(what + ": " + *problem);
    return {};
}

}  // namespace

Result<MsiService> launcher_service(const LauncherEntries& launcher, const std::string& file) {
    if (!flag_is_on(stored_bytes(launcher, CFG_SERVICE)) || !launcher.console)
        return error(file +
                     ": msi.service: the launcher is not a service; pack it with service = true "
                     "and console = true, or leave msi.service out");
    MsiService result;
    result.name = stored_text(launcher, CFG_SERVICE_NAME);
    if (result.name.empty()) return error(file + ": service_name: the launcher names no service");
    result.display_name = stored_text(launcher, CFG_SERVICE_DISPLAY_NAME);
    // The default is set before the checks below, which name service_name first, so a bad name is
    // reported under the key that holds it.
    if (result.display_name.empty()) result.display_name = result.name;
    result.description = stored_text(launcher, CFG_SERVICE_DESCRIPTION);
    for (const auto& [key, text] : {std::pair{"service_name", &result.name},
                                    std::pair{"service_display_name", &result.display_name},
                                    std::pair{"service_description", &result.description}})
        if (Status checked = check_package_text(file + ": " + key, *text); !checked)
            return checked.failure();
    const std::string start = stored_text(launcher, CFG_SERVICE_START);
    // Any value but the demand one, a missing entry included, means a start with the system.
    result.auto_start = start != SERVICE_START_DEMAND;
    result.arguments = SERVICE_MARKER;
    result.restart_on_failure = flag_is_on(stored_bytes(launcher, CFG_RESTART_ON_FAILURE));
    return result;
}

}  // namespace packer
