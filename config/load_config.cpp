#include "config/load_config.h"

#include "core/decision_log.h"
#include "core/launch_state.h"
#include "core/text.h"
#include "platform/resources.h"

namespace {

ConfigRead read_stored_entry(platform::ModuleHandle module, int32_t id, char* destination,
                             uint32_t capacity) {
    const auto name = static_cast<uint16_t>(id & 0xFFFF);
    platform::ResourceHandle entry = platform::find_resource(module, platform::kRtRcdata, name,
                                                             platform::kLanguageNeutralDefault);
    if (entry == nullptr) return ConfigRead::missing;
    platform::ResourceDataHandle data = platform::load_resource(module, entry);
    if (data == nullptr) return ConfigRead::missing;
    const auto* bytes = static_cast<const char*>(platform::lock_resource(data));
    if (bytes == nullptr) return ConfigRead::missing;

    // The value ends at the first NUL, which must lie within the stored
    // bytes: nothing past them is read.
    const uint32_t stored = platform::sizeof_resource(module, entry);
    uint32_t value_length = 0;
    while (value_length < stored && bytes[value_length] != '\0') ++value_length;
    if (value_length == stored) return ConfigRead::missing;
    if (value_length >= capacity) return ConfigRead::too_long;
    text::move(destination, bytes, value_length + 1);
    return ConfigRead::found;
}

}  // namespace

ConfigRead read_config_entry(platform::ModuleHandle module, int32_t id, char* destination,
                             uint32_t capacity) {
    const ConfigRead read = read_stored_entry(module, id, destination, capacity);
    log_text("entry ");
    log_number(static_cast<uint16_t>(id & 0xFFFF));
    log_line(read == ConfigRead::found     ? " = "
             : read == ConfigRead::missing ? " missing"
                                           : " too long for the launcher",
             read == ConfigRead::found ? destination : "");
    return read;
}

int32_t load_config_string(platform::ModuleHandle module, int32_t id, char* destination,
                           uint32_t capacity) {
    return read_config_entry(module, id, destination, capacity) == ConfigRead::found ? 1 : 0;
}

int32_t load_entry(int32_t id, char* destination, uint32_t capacity) {
    return load_config_string(g_state.config_module, id, destination, capacity);
}

int32_t load_config_flag(platform::ModuleHandle module, int32_t id) {
    char flag[kFlagCapacity];
    flag[0] = '\0';
    load_config_string(module, id, flag);
    // "true" in any letter case: setting bit 5 gives a lower-case letter's
    // value for that letter in either case and for no other byte (a NUL
    // included, so the loop stops at the end of a shorter value).
    static const char kTrue[] = "true";
    for (uint32_t i = 0; i < 4; ++i) {
        if ((flag[i] | 0x20) != kTrue[i]) return 0;
    }
    return flag[4] == '\0';
}
