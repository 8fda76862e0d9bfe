// The runtime search that CFG_RUNTIME_SEARCH lists: JAVA_HOME, the registry
// keys of every common installer in both views and both roots, and PATH,
// versions read as numbers. The first source that yields an acceptable
// runtime wins; within a source the greatest version, 64-bit before 32-bit
// at equal versions.
#include "runtime/runtime_search.h"

#include "config/config.h"
#include "core/launch_state.h"
#include "config/version_number.h"
#include "core/decision_log.h"
#include "core/text.h"
#include "platform/files.h"
#include "platform/registry.h"
#include "runtime/installed_runtime.h"
#include "runtime/java_runtime.h"
#include "runtime/runtime_exe.h"

namespace {

// The search's working record, on the stack of the search. An empty bound
// reads as the version 0 with no elements: no lower bound, and an upper
// bound compared over none of its elements, which bounds nothing.
struct Search {
    VersionNumber min;
    VersionNumber max;
    VersionNumber best;    // the version 0 until a runtime is taken
    int32_t bounded;       // a bound is set: a version that cannot be read is refused
    uint32_t bits_wanted;  // 0: either width
    uint32_t best_bits;    // 0 until a runtime is taken
    // The registry walk's: the view every key is opened in, and the
    // layout's value that holds the home.
    uint32_t view;
    const char* value;
    // The registry is read in rounds (see search_registry).
    int32_t looking;         // 1 while a round looks, 0 while it takes
    VersionNumber greatest;  // the greatest version a look found named
    VersionNumber ceiling;   // from here up the keys gave nothing usable;
                             // above every version in the first round
    const char* source;      // the source searched, for the decision log
};

// PATH may be 32,767 UTF-16 units long with its NUL: it is read whole,
// never cut.
char g_path_variable[bytes_for_units(32767 - 1)];

// The registry layouts, one after the other: the value that holds the home,
// then the key levels separated by '/', alternatives by '|', "*" for every
// subkey (whose name is the version that the key gives).
const char kRegistryLayouts[] =
    "JavaHome\0SOFTWARE\\JavaSoft/JDK|JRE|Java Development Kit|Java Runtime Environment/*\0"
    "Path\0SOFTWARE/Eclipse Adoptium|Eclipse Foundation|AdoptOpenJDK|Microsoft/JDK|JRE/*/"
    "hotspot|openj9/MSI|EXE\0"
    "InstallationPath\0SOFTWARE\\Azul Systems\\Zulu/*\0";

const char* after_nul(const char* text) { return text + text::length(text) + 1; }

// The width of the home's runtime executable from its PE header, which must
// lie on a 4-byte boundary within the file's first 1024 bytes (every linker
// puts it within the first few hundred): 32, 64, or 0 when it is missing or
// no image. `home` is the same again afterwards.
uint32_t runtime_width(char* home) {
    const uint32_t home_length = text::length(home);
    uint32_t head[256];
    uint32_t got = 0;
    if (append_runtime_exe(home)) got = platform::read_file_head(home, head, sizeof head);
    home[home_length] = '\0';
    if (got < 64) return 0;
    const uint32_t at = head[15] / 4;  // e_lfanew
    if (head[15] % 4 != 0 || at > 248 || got < at * 4 + 28 || head[at] != 0x00004550) return 0;
    const uint32_t magic = head[at + 6] & 0xFFFF;  // the optional header's
    return magic == 0x20B ? 64 : magic == 0x10B ? 32 : 0;
}

// The version in the home's release file (JAVA_VERSION="..." within its
// first 1023 bytes). A home too long for <home>\release in a path is too
// long for <home>\bin\javaw.exe as well, so it is never taken anyway.
VersionRead release_version(const char* home, VersionNumber* version) {
    char data[kRegistryTextCapacity];
    if (!join_path(data, home, "release")) return VERSION_UNREADABLE;
    data[platform::read_file_head(data, data, sizeof data - 1)] = '\0';
    const char* value = text::find(data, "JAVA_VERSION=\"");
    const char* end = value == nullptr ? nullptr : text::find(value += 14, "\"");
    if (end == nullptr) return VERSION_UNREADABLE;
    data[end - data] = '\0';
    return read_version(value, version);
}

// 1 when `version` lies outside the bounds.
int outside_window(const Search* search, const VersionNumber* version) {
    return compare_versions(version, &search->min, kVersionParts) < 0 ||
           compare_versions(version, &search->max, search->max.count) > 0;
}

// Where `version` stands: -1 outside the bounds or below the best so far, 0
// equal to the best, 1 above it. Until a runtime is taken the best is the
// version 0, which no version is below.
int standing(const Search* search, const VersionNumber* version) {
    if (outside_window(search, version)) return -1;
    return compare_versions(version, &search->best, kVersionParts);
}

// Takes the runtime at `home` when it is usable, acceptable and better than
// the best so far: null, or why not (the log puts "refused: " before it).
// `named` is the version the registry key gives, or null; the version and
// width found are left in `version` and `bits`. A home that depends on a current folder is never taken: whoever
// starts the launcher chooses that folder.
const char* weigh(Search* search, const char* home, const char* named, VersionNumber* version,
                  uint32_t* bits) {
    char path[kPathCapacity];
    if (!text::is_fully_absolute_path(home)) return "not a full path";
    if (!text::copy(path, home)) return "too long";
    const uint32_t length = text::length(path);
    if (length > 0 && path[length - 1] == '\\') path[length - 1] = '\0';

    // The key's version when it has three elements or more, else the
    // release file's (a name that is no number has no elements), but never
    // for a key that names a pre-release; one that cannot be read stays 0.
    VersionRead read = read_version(named, version);
    if (read != VERSION_PRE_RELEASE && version->count < 3) read = release_version(path, version);
    if (read == VERSION_PRE_RELEASE) return "a pre-release";
    if (read == VERSION_UNREADABLE && search->bounded) return "no version to read";
    if (outside_window(search, version)) return "outside the version window";
    const int order = compare_versions(version, &search->best, kVersionParts);
    if (order < 0) return "below the runtime taken";

    // <home>\bin\javaw.exe, else <home>\jre\bin\javaw.exe (a Java 8 kit).
    *bits = runtime_width(path);
    if (*bits == 0) {
        if (!text::append(path, kJdkRuntimeFolder)) return "too long";
        *bits = runtime_width(path);
    }
    if (*bits == 0) return "no runtime executable";
    if (search->bits_wanted != 0 && *bits != search->bits_wanted) {
        return "not the width runtime_bits asks for";
    }
    if (order == 0 && *bits <= search->best_bits) return "no better than the runtime taken";
    search->best = *version;
    search->best_bits = *bits;
    text::copy(g_state.runtime_home, path);
    return nullptr;
}

// Weighs the runtime at `home` and logs the outcome: the source, the home,
// the version and width found, and the verdict.
void consider(Search* search, const char* home, const char* named) {
    VersionNumber version{};
    uint32_t bits = 0;
    const char* refusal = weigh(search, home, named, &version, &bits);
    if (g_state.log_file == nullptr) return;
    log_text("candidate ");
    log_text(search->source);
    log_text(" ");
    log_text(home);
    log_text(", version ");
    for (uint32_t i = 0; i < version.count; ++i) {
        if (i != 0) log_text(".");
        log_number(version.part[i]);
    }
    if (version.count == 0) log_text("unknown");
    log_text(", ");
    log_number(bits);
    log_text("-bit: ");
    if (refusal == nullptr) refusal = "taken";
    else log_text("refused: ");
    log_line(refusal, "");
}

// The ceiling's element count before the first round has found one.
constexpr uint32_t kNoCeiling = 0xFFFFFFFF;

// Whether a key that names a version is opened now. A full version (three
// elements or more) is told by the key's name: a look notes the greatest
// that could win below the ceiling and opens nothing; a take opens the keys
// of that version alone. A key whose name is no full version (a name that
// is no number reads with no elements) needs its home's release file: the
// first round's take opens it.
int worth_opening(Search* search, const char* name) {
    VersionNumber named;
    read_version(name, &named);
    if (named.count < 3) return !search->looking && search->ceiling.count == kNoCeiling;
    if (standing(search, &named) < 0 ||
        compare_versions(&named, &search->ceiling, kVersionParts) >= 0) {
        return 0;
    }
    const int order = compare_versions(&named, &search->greatest, kVersionParts);
    if (search->looking && order > 0) search->greatest = named;
    return !search->looking && order == 0;
}

// Walks the key levels of a layout below `parent` and considers the home
// that each key at the last level names in the layout's value.
void walk(Search* search, platform::KeyHandle parent, const char* level, const char* version) {
    char name[kRegistryTextCapacity];
    if (*level == '\0') {
        const uint32_t size = read_registry_value(parent, search->value, name);
        if (size > 0 && size <= sizeof name && name[size - 1] == '\0') {
            consider(search, name, version);
        }
        return;
    }
    const char* end = level;
    while (*end != '\0' && *end != '/') ++end;
    const char* next = end + (*end == '/');
    const int every = *level == '*';
    const char* alternative = level;
    for (uint32_t index = 0;; ++index) {
        if (every) {
            if (!read_subkey_name(parent, index, name)) return;
            if (!worth_opening(search, name)) continue;
        } else {
            if (alternative >= end) return;
            const char* stop = alternative;
            while (stop < end && *stop != '|') ++stop;
            name[0] = '\0';
            text::append_bytes(name, sizeof name, alternative,
                               static_cast<uint32_t>(stop - alternative));
            alternative = stop + 1;
        }
        const platform::KeyHandle key = open_registry_key(
            parent, name, platform::kKeyQueryValue | platform::kKeyEnumerateSubKeys | search->view);
        if (key != nullptr) {
            walk(search, key, next, every ? name : version);
            platform::reg_close_key(key);
        }
    }
}

// Walks every layout in both roots and both views, in that order.
void walk_registry(Search* search) {
    for (int root = 0; root < 2; ++root) {
        for (search->view = platform::kKeyWow64View64; search->view <= platform::kKeyWow64View32;
             search->view <<= 1) {
            for (const char* layout = kRegistryLayouts; *layout != '\0';) {
                search->value = layout;
                const char* levels = after_nul(layout);
                walk(search, root == 0 ? platform::kLocalMachine : platform::kCurrentUser, levels,
                     nullptr);
                layout = after_nul(levels);
            }
        }
    }
}

// Most keys name their version, and on most machines many are left behind
// by uninstalled runtimes: opening each key and looking for its executable
// would cost more than the rest of a launch. So the search goes in rounds
// over every key: a look notes the greatest version that could win by the
// keys' names alone, and a take opens only the keys of that version (and,
// in the first round, every key that names no full version). When none of
// them gives a usable runtime, the next round looks below that version.
// The runtime taken is the one a walk that opened every key would take.
void search_registry(Search* search) {
    search->source = "registry";
    text::fill(&search->ceiling, 0xFF, sizeof search->ceiling);
    for (;;) {
        text::fill(&search->greatest, 0, sizeof search->greatest);
        for (search->looking = 1; search->looking >= 0; --search->looking) walk_registry(search);
        if (search->greatest.count == 0 ||
            compare_versions(&search->best, &search->greatest, kVersionParts) >= 0) {
            return;
        }
        search->ceiling = search->greatest;
    }
}

// JAVA_HOME, when it is set and fits.
void search_java_home(Search* search) {
    search->source = "JAVA_HOME";
    char home[kPathCapacity];
    const uint32_t got = platform::get_environment_variable("JAVA_HOME", home, sizeof home);
    if (got > 0 && got < sizeof home) consider(search, home, nullptr);
}

// PATH: the parent of the first folder that yields an acceptable runtime
// (a folder X\bin holding javaw.exe names the home X).
void search_path(Search* search) {
    search->source = "PATH";
    const uint32_t got =
        platform::get_environment_variable("PATH", g_path_variable, sizeof g_path_variable);
    if (got == 0 || got >= sizeof g_path_variable) return;
    for (char* folder = g_path_variable; *folder != '\0';) {
        char* end = folder;
        while (*end != '\0' && *end != ';') ++end;
        const char separator = *end;
        *end = '\0';
        char* parent = end;
        while (parent > folder && parent[-1] == '\\') *--parent = '\0';
        while (parent > folder && parent[-1] != '\\') --parent;
        if (parent > folder + 1) {
            parent[-1] = '\0';
            consider(search, folder, nullptr);
            if (search->best_bits != 0) return;
        }
        folder = separator == ';' ? end + 1 : end;
    }
}

// A bound: 1 when it is empty (none) or reads as a number.
int read_bound(Search* search, const char* text, VersionNumber* bound) {
    search->bounded |= text[0] != '\0';
    return text[0] == '\0' || read_version(text, bound) == VERSION_NUMBER;
}

}  // namespace

int find_listed_runtime(const char* sources) {
    Search search_record{};
    Search* const search = &search_record;
    char bits[kFlagCapacity];
    bits[0] = '\0';
    load_entry(CFG_RUNTIME_BITS, bits);
    const int32_t width = parse_decimal_entry(bits);
    if (width == 32 || width == 64) search->bits_wanted = static_cast<uint32_t>(width);
    if (!read_bound(search, g_state.min_version, &search->min) ||
        !read_bound(search, g_state.max_version, &search->max)) {
        return 0;
    }
    // The packer stores only java_home, registry and path: an item is told
    // by its first letter, and one that starts with another is passed over.
    for (const char* item = sources; *item != '\0';) {
        if (*item == 'j') search_java_home(search);
        if (*item == 'r') search_registry(search);
        if (*item == 'p') search_path(search);
        if (search->best_bits != 0) return 1;
        while (*item != '\0' && *item++ != ',') {
        }
    }
    return 0;
}
