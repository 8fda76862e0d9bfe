/*
 * Builds a Windows Installer package around a launcher file, first packing that launcher when the
 * configuration names a JAR. msi_command runs its checks, reads the launcher and gives a Staging
 * folder to Build, whose stage, derive_codes and package must run in that order because they share
 * one MsiLayout: stage fills it, derive_codes hashes it and sets its product code, package turns
 * it into the input of wixl and msibuild. The result is then signed if asked, hashed for the
 * winget manifests and renamed to its final name. Failures travel back as Result or Status values,
 * and leaving msi_command removes the staging folder.
 */
#include "packer/commands/msi_command.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <random>

#include "config/config_ids.h"
#include "packer/base/file_io.h"
#include "packer/base/windows1252.h"
#include "packer/commands/wrap_command.h"
#include "packer/inspect/launcher_file.h"
#include "packer/inspect/runtime_folder.h"
#include "packer/msi/msi_payload.h"
#include "packer/msi/msi_service.h"
#include "packer/msi/msi_settings.h"
#include "packer/msi/msi_source.h"
#include "packer/msi/msi_summary.h"
#include "packer/msi/msi_tools.h"
#include "packer/msi/windows_name.h"
#include "packer/msi/winget_manifest.h"
#include "packer/resources/ico_file.h"
#include "packer/resources/manifest.h"
#include "packer/settings/pack_config.h"

namespace packer {
namespace {

namespace fs = std::filesystem;

// Cabinet dates count from 1980: an earlier time would not fit them.
constexpr std::int64_t kCabinetEpoch = 315532800;

// The time every date in the package is set to: SOURCE_DATE_EPOCH, else 0.
Result<std::int64_t> build_time() {
    const char* text = std::getenv("SOURCE_DATE_EPOCH");
    // A variable that is set but empty counts as unset.
    if (!text || !*text) return std::int64_t{0};
    std::int64_t seconds = 0;
    for (const char* c = text; *c; ++c) {
        if (*c < '0' || *c > '9' || seconds > 4102444800)
            return error("SOURCE_DATE_EPOCH: must be seconds since 1970, at most 4102444800");
        seconds = seconds * 10 + (*c - '0');
    }
    return seconds;
}

// A folder beside the package for everything the build makes; removed
// with everything in it on every path.
class Staging {
   public:
    static Result<Staging> create(const fs::path& out) {
        std::random_device random;
        for (int attempt = 0; attempt < 16; ++attempt) {
            // For an output app.msi the name is like .app.msi.123456789.build. The folder lies in
            // the package's own directory so that the last rename in msi_command stays on one file
            // system; a rename across file systems fails.
            const fs::path folder = fs::absolute(out).parent_path() /
                                    ("." + out.filename().string() + "." +
                                     std::to_string(random() % 1000000000) + ".build");
            std::error_code code;
            // create_directory gives false without an error when the folder already exists, so a
            // name that is taken leads to another attempt, up to 16, while a real error such as a
            // missing parent ends the loop at once.
            if (fs::create_directory(folder, code)) return Staging(folder);
            if (code)
                return error(display_name(out) +
                             ": cannot make a folder beside it: " + lower_first(code.message()));
        }
        return error(display_name(out) + ": cannot make a folder beside it");
    }
    Staging(Staging&& other) noexcept
        : folder_(std::move(other.folder_)), guard_(std::move(other.guard_)) {
        // The moved-from object is still destroyed. Its path is emptied so that its destructor
        // does not remove the folder the new owner is using.
        other.folder_.clear();
    }
    Staging(const Staging&) = delete;
    Staging& operator=(const Staging&) = delete;
    ~Staging() {
        // Errors are dropped because a destructor has no way to return them. This body runs before
        // guard_ is destroyed, so the folder is removed while the guard still exists.
        std::error_code ignored;
        if (!folder_.empty()) fs::remove_all(folder_, ignored);
    }
    const fs::path& folder() const { return folder_; }

   private:
    explicit Staging(fs::path folder) : folder_(std::move(folder)), guard_(folder_) {}
    // Must stay declared before guard_: members are initialised in declaration order, and guard_
    // is built from folder_, as the constructor's parameter has been moved from by then.
    fs::path folder_;
    ScratchGuard guard_;
};

// Copies `from` to `to` with the modification time every packaged file gets,
// so the cabinet's dates do not depend on when the inputs were made.
Status stage_file(const fs::path& from, const fs::path& to, std::int64_t time) {
    // One error code is carried through the steps, each of which runs only if those before it
    // succeeded, so the single test at the end reports the first failure.
    std::error_code code;
    fs::create_directories(to.parent_path(), code);
    if (!code) fs::copy_file(from, to, fs::copy_options::overwrite_existing, code);
    if (!code) {
        // The time is set after the copy, as writing the file would change it again. With build
        // time 0 the file gets 315532800, the start of 1980; a later build time is used as it is.
        const auto since_epoch = std::chrono::seconds(std::max(time, kCabinetEpoch));
        fs::last_write_time(
            to, fs::file_time_type::clock::from_sys(std::chrono::sys_seconds(since_epoch)), code);
    }
    if (code)
        return error(display_name(from) + ": cannot be copied: " + lower_first(code.message()));
    return {};
}

// The launcher's own icon as an .ico file: its group directory with each
// icon id replaced by the offset of the image.
std::optional<Bytes> launcher_icon(const ResourceTree& tree) {
    const Bytes* group = tree.find(rt::kGroupIcon, kIconGroupId);
    // The size is tested before the count at offset 4 is read, and again once the count is known:
    // 6 bytes of header and 14 for an entry. A group too short for its count gives no icon instead
    // of a read past its end.
    if (!group || group->size() < 6) return std::nullopt;
    const std::uint16_t count = read_u16(*group, 4);
    if (count == 0 || group->size() < 6 + 14u * count) return std::nullopt;
    Bytes ico(group->begin(), group->begin() + 6);
    // An entry takes 14 bytes in the group but 16 in an .ico file, where a 4-byte offset replaces
    // the 2-byte id. The images follow the whole directory: with two images of 1000 and 2000
    // bytes, the first starts at 6 + 32 = 38 and the second at 1038.
    std::uint32_t offset = 6 + 16u * count;
    Bytes images;
    for (std::uint16_t i = 0; i < count; ++i) {
        const std::size_t at = 6 + 14u * i;
        const Bytes* image = tree.find(rt::kIcon, read_u16(*group, at + 12));
        if (!image) return std::nullopt;
        // The first 8 bytes are the same in both formats. The size is taken from the image itself,
        // not from the group's entry, so it agrees with the bytes appended and with the next
        // offset.
        ico.insert(ico.end(), group->begin() + at, group->begin() + at + 8);
        append_u32(ico, static_cast<std::uint32_t>(image->size()));
        append_u32(ico, offset);
        offset += static_cast<std::uint32_t>(image->size());
        images.insert(images.end(), image->begin(), image->end());
    }
    ico.insert(ico.end(), images.begin(), images.end());
    return ico;
}

// The launcher's runtime_dir entry: where it looks for its bundled runtime.
Result<std::string> runtime_folder_of(const ResourceTree& tree, const fs::path& exe) {
    const Bytes* entry = tree.find(rt::kRcData, CFG_RUNTIME_DIR);
    std::string stored = entry ? std::string(entry->begin(), entry->end()) : std::string();
    // The text ends at the first NUL. Without one, find gives npos and substr keeps the whole
    // entry.
    stored = stored.substr(0, stored.find('\0'));
    const std::string folder = windows1252_to_utf8(stored);
    const std::string why = display_name(exe) +
                            ": a bundled runtime is installed in the folder the "
                            "launcher's runtime_dir names, ";
    if (folder.empty()) return error(why + "and it names none");
    if (std::optional<std::string> problem = wixl_text_problem(folder))
        return error(why + "and \"" + folder + "\" " + *problem);
    // A colon would name a drive, and a leading slash or backslash a root, neither of which is
    // below the launcher's folder. front() needs the test for an empty folder above.
    if (folder.find(':') != std::string::npos || folder.front() == '\\' || folder.front() == '/')
        return error(why + "and \"" + folder + "\" is not a folder below the launcher's");
    std::string joined;
    std::size_t at = 0;
    // Splits at both kinds of slash and joins the parts with backslashes, dropping empty parts and
    // ".": "jre/./lib/" becomes "jre\lib". When no separator is left, end is the size of the text,
    // and the step to end + 1 finishes the loop.
    for (std::size_t end; at <= folder.size(); at = end + 1) {
        end = std::min(folder.find_first_of("\\/", at), folder.size());
        const std::string part = folder.substr(at, end - at);
        if (part == "..") return error(why + "and \"" + folder + "\" leaves the launcher's folder");
        if (part.empty() || part == ".") continue;
        if (std::optional<std::string> problem = windows_name_problem(part))
            return error(why + "and its part \"" + part + "\" " + *problem);
        joined += (joined.empty() ? "" : "\\") + part;
    }
    return joined;
}

// Passes 0 for the bits because the launcher's entries are not known this early. msi_command
// repeats runtime_folder_problem with the launcher's own number once it has one.
Status check_runtime_folder(const fs::path& root) {
    std::error_code code;
    if (!fs::is_directory(root, code)) return error(display_name(root) + ": no such folder");
    if (std::optional<std::string> problem = runtime_folder_problem(root, 0))
        return error(*problem);
    return {};
}

// Serves both the plans made by launcher_path and launcher_entries and the real packing in
// msi_command, so the three agree on the output. Without msi.exe the output is left to the
// configuration.
WrapRequest pack_request(const MsiRequest& request, const MsiConfig& config) {
    WrapRequest wrap;
    wrap.config = request.config;
    if (config.settings.exe) wrap.files[kOutputFile] = *config.settings.exe;
    return wrap;
}

// Where the launcher file is: msi.exe, or the output `wrap` makes of the
// configuration when it names the JAR (msi.exe then names that output).
Result<fs::path> launcher_path(const MsiRequest& request, const MsiConfig& config) {
    if (!config.names_jar) {
        if (!config.settings.exe)
            return error(display_name(request.config) +
                         ": msi.exe: is required (the launcher file) unless the file names the "
                         "jar to pack it from");
        return *config.settings.exe;
    }
    // Only plans the packing: the path is needed for checks that run before the launcher is made.
    Result<PackPlan> plan = make_pack_plan(pack_request(request, config));
    if (!plan) return plan.failure();
    return plan->files.at(kOutputFile);
}

// The settings the launcher holds, or will once packed.
Result<LauncherEntries> launcher_entries(const MsiRequest& request, const MsiConfig& config,
                                         const fs::path& exe) {
    LauncherEntries launcher;
    // The entries come from the plan, not from a file at `exe`, which may not exist yet or may be
    // left from an earlier packing that is about to be replaced.
    if (config.names_jar) {
        Result<PackPlan> plan = make_pack_plan(pack_request(request, config));
        if (!plan) return plan.failure();
        launcher.entries = std::move(plan->entries);
        launcher.code_page = plan->text_code_page;
        launcher.console = plan->console;
        return launcher;
    }
    Result<LauncherFile> file = read_launcher_file(exe);
    if (!file) return file.failure();
    launcher.console = file->report.flavour == "console";
    // A launcher without resources is no error here: it gives an empty set of entries, and only
    // the console flag is filled in.
    if (!file->resources) return launcher;
    const ResourceTree& tree = file->resources->tree;
    launcher.code_page = text_code_page(tree);
    // The entries are keyed by id alone, so the type and language must be filtered first;
    // otherwise resources that differ only in those would overwrite one another.
    for (const auto& [key, data] : tree.resources())
        if (key.type == rt::kRcData && key.language == rt::kLanguage)
            launcher.entries[key.id] = data;
    return launcher;
}

// The runtime_bits the entries hold: 32, 64 or 0.
int launcher_bits(const LauncherEntries& launcher) {
    // runtime_bits_entry reads a ResourceTree, while the entries may come from a plan that has
    // none. A tree with this one entry, or an empty one if the entry is absent, lets both sources
    // go through the same reader.
    ResourceTree entries;
    if (auto bits = launcher.entries.find(CFG_RUNTIME_BITS); bits != launcher.entries.end())
        entries.set(rt::kRcData, CFG_RUNTIME_BITS, bits->second);
    return runtime_bits_entry(entries);
}

// The second comparison covers a path that does not exist yet, which the package usually is:
// weakly_canonical resolves the part that exists and normalises the rest, so two spellings of one
// name still match.
bool same_path(const fs::path& left, const fs::path& right) {
    std::error_code code;
    return same_file(left, right) ||
           fs::weakly_canonical(left, code) == fs::weakly_canonical(right, code);
}

// Carries one package through stage, derive_codes and package. Settings and layout are held by
// reference and must outlive it; the layout is the caller's, which later reads the product code
// from it for the manifests.
class Build {
   public:
    Build(const MsiSettings& settings, MsiLayout& layout, const fs::path& folder, std::int64_t time)
        : settings_(settings), layout_(layout), folder_(folder), time_(time) {}

    // Copies the inputs into the staging folder and records in the layout where they lie and what
    // they are installed as. Must run once and first, as it appends to runtime_files and the later
    // methods read only what it staged.
    Status stage(const fs::path& exe, const LauncherFile& launcher,
                 const std::vector<RuntimeFile>& runtime) {
        layout_.exe_name = exe.filename().string();
        if (std::optional<std::string> problem = wixl_text_problem(layout_.exe_name))
            return error(display_name(exe) + ": its name " + *problem);

        // Paths in the package's source are relative to the staging folder,
        // where the tools run, and hold no name of the inputs: neither the
        // folder's name nor an input's is any part of the package.
        layout_.exe_source = fs::path("payload") / "launcher";
        if (Status staged = stage_file(exe, folder_ / layout_.exe_source, time_); !staged)
            return staged;
        if (settings_.runtime_dir) {
            // A launcher without resources is given an empty tree, so it fails with the same
            // message as one that names no runtime folder.
            Result<std::string> home = runtime_folder_of(
                launcher.resources ? launcher.resources->tree : ResourceTree(), exe);
            if (!home) return home.failure();
            layout_.runtime_folder = *home;
            for (std::size_t i = 0; i < runtime.size(); ++i) {
                // The copy is named by its index: the third file is staged as runtime/2, and its
                // real name is kept only in install_path. The order of `runtime` thus sets the
                // staged names and the order in which derive_codes hashes the files.
                const fs::path staged = fs::path("runtime") / std::to_string(i);
                if (Status copied = stage_file(runtime[i].source, folder_ / staged, time_);
                    !copied)
                    return copied;
                layout_.runtime_files.push_back({runtime[i].install_path, staged});
            }
        }
        if (launcher.resources)
            if (std::optional<Bytes> icon = launcher_icon(launcher.resources->tree)) {
                layout_.icon = "launcher.ico";
                std::ofstream(folder_ / *layout_.icon, std::ios::binary)
                    .write(reinterpret_cast<const char*>(icon->data()),
                           static_cast<std::streamsize>(icon->size()));
            }
        return {};
    }

    // The product and package codes name the version and the contents: a
    // rebuild with other contents is a new product that replaces the old
    // one, and the same inputs give the same codes.
    Result<Guid> derive_codes() {
        Digest digest;
        // The product code is derived from this digest and is also part of the layout the source
        // is made from. Clearing it first breaks the circle, so a value left in the layout cannot
        // change the result.
        layout_.product_code = {};
        digest.add(msi_source(settings_, layout_));
        for (const std::string& query : msi_queries(settings_, layout_)) digest.add(query);
        digest.add(msi_remove_file_table(layout_));
        // The build time is hashed too, so the same files built with another SOURCE_DATE_EPOCH get
        // other codes.
        digest.add(msi_template(layout_) + " " + std::to_string(time_));
        // Hashes the staged copies, which are the files the tools will read, rather than the
        // inputs, which could change in the meantime.
        std::vector<fs::path> sources{layout_.exe_source};
        for (const PayloadFile& file : layout_.runtime_files) sources.push_back(file.source);
        if (layout_.icon) sources.push_back(*layout_.icon);
        for (const fs::path& source : sources)
            if (Status added = digest.add_file(folder_ / source); !added) return added.failure();
        const std::string contents = digest.finish();
        // The words "product" and "package" keep the two codes apart although they share the
        // upgrade code and the digest.
        layout_.product_code =
            derived_guid(settings_.upgrade_code, "product " + settings_.version + " " + contents);
        return derived_guid(settings_.upgrade_code, "package " + contents);
    }

    // Gives the path of the finished package, still in the staging folder. The source is generated
    // again here, now with the product code that derive_codes left empty while hashing.
    Result<fs::path> package(const Guid& package_code) {
        const fs::path package = folder_ / "package.msi";
        std::ofstream(folder_ / "package.wxs", std::ios::binary) << msi_source(settings_, layout_);
        // The tools run in the staging folder, so the names passed to them are relative and its
        // random name does not reach their command lines. Each tool has its own log there.
        if (Status built = run_tool(
                {"wixl", "-a", layout_.x64 ? "x64" : "x86", "-o", "package.msi", "package.wxs"},
                folder_, folder_ / "wixl.log");
            !built)
            return built.failure();
        std::ofstream(folder_ / "RemoveFile.idt", std::ios::binary)
            << msi_remove_file_table(layout_);
        // msibuild changes the package wixl made: it imports the RemoveFile table, which must be
        // on disk by now, runs the queries in their given order, then sets the summary's title,
        // author, template and package code.
        std::vector<std::string> fix{"msibuild", "package.msi", "-i", "RemoveFile.idt"};
        for (const std::string& query : msi_queries(settings_, layout_))
            fix.insert(fix.end(), {"-q", query});
        fix.insert(fix.end(), {"-s", settings_.name, settings_.manufacturer, msi_template(layout_),
                               guid_text(package_code)});
        if (Status fixed = run_tool(fix, folder_, folder_ / "msibuild.log"); !fixed)
            return fixed.failure();
        // Follows both tools, since msibuild's -s also writes the summary.
        if (Status timed =
                set_summary_times(package, filetime_of(static_cast<std::uint64_t>(time_)));
            !timed)
            return timed.failure();
        return package;
    }

   private:
    const MsiSettings& settings_;
    MsiLayout& layout_;
    fs::path folder_;
    std::int64_t time_;
};

}  // namespace

Result<std::vector<std::string>> msi_command(const MsiRequest& request) {
    Result<MsiConfig> config = read_msi_config(request.config);
    if (!config) return config.failure();
    // A reference into config, not a copy: the request's overrides below must be in place before
    // launcher_path and pack_request read the same settings through config.
    MsiSettings& settings = config->settings;
    if (request.exe) settings.exe = request.exe;
    if (request.runtime_dir) settings.runtime_dir = request.runtime_dir;
    Result<std::int64_t> time = build_time();
    if (!time) return time.failure();
    if (request.winget_dir) {
        if (!settings.winget)
            return error(display_name(request.config) +
                         ": msi.winget: is required with --winget (identifier, license, "
                         "installer_url)");
        std::error_code code;
        // A winget folder that does not exist passes; only an existing path of another kind is
        // refused.
        if (fs::exists(*request.winget_dir, code) && !fs::is_directory(*request.winget_dir, code))
            return error(display_name(*request.winget_dir) + ": is not a folder");
    }
    // The runtime folder is read whole before anything is written: a name
    // Windows would take otherwise or a link refuses the package.
    std::vector<RuntimeFile> runtime;
    if (settings.runtime_dir) {
        if (Status checked = check_runtime_folder(*settings.runtime_dir); !checked)
            return checked.failure();
        Result<std::vector<RuntimeFile>> files = read_runtime_folder(*settings.runtime_dir);
        if (!files) return files.failure();
        runtime = std::move(*files);
    }

    Result<fs::path> exe = launcher_path(request, *config);
    if (!exe) return exe.failure();
    if (std::optional<std::string> problem = windows_name_problem(exe->filename().string()))
        return error(display_name(*exe) + ": its name " + *problem);
    // The path is copied first because replace_extension changes its object: dist/app.exe gives
    // dist/app.msi, and exe keeps its name.
    const fs::path out = request.out ? *request.out : fs::path(*exe).replace_extension(".msi");
    // The finished package is renamed onto `out`, which would replace the launcher or the
    // configuration if the paths were the same.
    if (same_path(out, *exe) || same_path(out, request.config))
        return error(display_name(out) + ": is also an input; write the package to another file");
    Result<LauncherEntries> entries = launcher_entries(request, *config, *exe);
    if (!entries) return entries.failure();
    // Bits of 0 mean the launcher states no number, and the earlier check of the folder is then
    // enough.
    if (settings.runtime_dir)
        if (const int bits = launcher_bits(*entries))
            if (std::optional<std::string> problem =
                    runtime_folder_problem(*settings.runtime_dir, bits))
                return error(*problem);
    std::optional<MsiService> service;
    // Described before the packing, so that service settings the package cannot use are refused
    // while the launcher is still unwritten.
    if (settings.service) {
        Result<MsiService> described = launcher_service(*entries, display_name(*exe));
        if (!described) return described.failure();
        service = std::move(*described);
    }
    std::vector<std::string> warnings;
    // Puts the launcher itself on disk, so it comes after the checks that can be made from the
    // plan alone.
    if (config->names_jar) {
        Result<std::vector<std::string>> packed =
            wrap_command(pack_request(request, *config), request.notes);
        if (!packed) return packed.failure();
        warnings = std::move(*packed);
    }
    if (service && service->restart_on_failure)
        warnings.push_back(display_name(*exe) +
                           ": restart_on_failure: the package registers the service without "
                           "failure actions; --install registers it with them");
    // Read after the packing, so that the icon and the runtime folder come from the launcher that
    // is really packaged.
    Result<LauncherFile> launcher = read_launcher_file(*exe);
    if (!launcher) return launcher.failure();

    Result<Staging> staging = Staging::create(out);
    if (!staging) return staging.failure();
    MsiLayout layout;
    layout.x64 = request.x64;
    // `service` is moved from here, so anything that looks at it, such as the warning above, must
    // come earlier.
    layout.service = std::move(service);
    Build build(settings, layout, staging->folder(), *time);
    if (Status staged = build.stage(*exe, *launcher, runtime); !staged) return staged.failure();
    Result<Guid> package_code = build.derive_codes();
    if (!package_code) return package_code.failure();
    Result<fs::path> package = build.package(*package_code);
    if (!package) return package.failure();
    // Signing changes the package's bytes, so it must precede the SHA-256 that goes into the
    // manifests.
    if (request.sign)
        if (Status signed_ = request.sign(*package, out); !signed_) return signed_.failure();
    // The manifests describe the final bytes: they are written in full
    // beside their names first, and take them only once the package has.
    std::vector<OutputFile> manifests;
    if (request.winget_dir) {
        Result<std::string> sha256 = file_sha256(*package);
        if (!sha256) return sha256.failure();
        // settings.winget is known to be set, as a request with a winget folder was refused at the
        // start without it. The product code in the layout is the one derive_codes set.
        for (const WingetFile& file :
             winget_manifests(settings, *settings.winget,
                              WingetPackage{layout.product_code, layout.x64, *sha256})) {
            Result<OutputFile> manifest =
                OutputFile::create_beside(*request.winget_dir / file.name, false);
            if (!manifest) return manifest.failure();
            if (Status written = manifest->write(ByteView(
                    reinterpret_cast<const std::uint8_t*>(file.text.data()), file.text.size()));
                !written)
                return written.failure();
            manifests.push_back(std::move(*manifest));
        }
    }
    std::error_code code;
    // Moves the package out of the staging folder before that folder is removed on return. A
    // failure here returns before a manifest is committed.
    fs::rename(*package, out, code);
    if (code)
        return error(display_name(out) + ": cannot rename the finished package onto it: " +
                     lower_first(code.message()));
    for (OutputFile& manifest : manifests)
        if (Status committed = manifest.commit(); !committed) return committed.failure();
    return warnings;
}

}  // namespace packer
