/*
 * Walks the runtime folder depth first and lists its regular files with the paths they will have
 * on Windows. Each name, of a folder as well as a file, is checked before its type is looked at,
 * and its case-folded install path is recorded to find clashes. The first problem ends the walk,
 * and the files gathered so far are dropped with the reader. A folder without files leaves no
 * trace in the list.
 */
#include "packer/msi/msi_payload.h"

#include <algorithm>
#include <map>

#include "packer/base/file_io.h"
#include "packer/msi/msi_settings.h"
#include "packer/msi/msi_source.h"
#include "packer/msi/windows_name.h"

namespace packer {
namespace {

namespace fs = std::filesystem;

// 2147483647, the largest signed 32-bit number; a file of exactly this size is accepted.
constexpr std::uintmax_t kMaxPackagedFile = 0x7fffffff;

class FolderReader {
   public:
    explicit FolderReader(const fs::path& root) : root_(root) {}

    // Calls itself for each subfolder with that folder's install path as `prefix`, which is empty
    // only at the root: "lib" there, then "lib\x.jar" one level down.
    Status read(const fs::path& folder, const std::string& prefix) {
        std::error_code code;
        std::vector<fs::directory_entry> entries;
        for (fs::directory_iterator it(folder, code), end; !code && it != end; it.increment(code))
            entries.push_back(*it);
        // A failure to open the folder and one while stepping through it both end the loop and are
        // reported here, so a partly read folder is not taken for a complete one.
        if (code)
            return error(display_name(folder) + ": cannot be read: " + lower_first(code.message()));
        // The file system lists entries in no fixed order; sorting makes the first problem
        // reported the same in every run.
        std::sort(entries.begin(), entries.end());
        for (const fs::directory_entry& entry : entries) {
            const std::string name = entry.path().filename().string();
            const std::string install_path = prefix.empty() ? name : prefix + "\\" + name;
            if (Status checked = check_name(entry.path(), name, install_path); !checked)
                return checked;
            // The entry itself is asked, not what it points to. Following a link could lead
            // outside the root, or round in a circle without end.
            const fs::file_status status = entry.symlink_status(code);
            if (code)
                return error(display_name(entry.path()) +
                             ": cannot be read: " + lower_first(code.message()));
            if (fs::is_symlink(status))
                return error(display_name(entry.path()) +
                             ": is a link; a package holds files and folders, so put what it "
                             "points to in its place");
            if (fs::is_directory(status)) {
                if (Status inner = read(entry.path(), install_path); !inner) return inner;
            } else if (fs::is_regular_file(status)) {
                // The File table's size is a 32-bit signed number: a larger
                // file is refused before anything is copied.
                const std::uintmax_t size = entry.file_size(code);
                if (!code && size > kMaxPackagedFile)
                    return error(display_name(entry.path()) + ": is " + std::to_string(size) +
                                 " bytes long; a package holds files of at most " +
                                 std::to_string(kMaxPackagedFile) + " bytes");
                files_.push_back({install_path, entry.path()});
            } else {
                return error(display_name(entry.path()) + ": is not a regular file or folder");
            }
        }
        return {};
    }

    std::vector<RuntimeFile> take() {
        // The walk's order is not the order of the paths: it visits folder "a" before file "a-b",
        // but "a-b" sorts before "a\x" because '-' is less than '\'. Call this once, after a
        // successful read, as it empties the list.
        std::sort(files_.begin(), files_.end(),
                  [](const RuntimeFile& a, const RuntimeFile& b) {
                      return a.install_path < b.install_path;
                  });
        return std::move(files_);
    }

   private:
    Status check_name(const fs::path& path, const std::string& name,
                      const std::string& install_path) {
        if (std::optional<std::string> problem = windows_name_problem(name))
            return error(display_name(path) + ": its name " + *problem);
        if (std::optional<std::string> problem = wixl_text_problem(name))
            return error(display_name(path) + ": its name " + *problem);
        // The private copies' folder is the launcher's own, made and
        // emptied at each launch.
        if (install_path.find('\\') == std::string::npos &&
            windows_name_key(name) == windows_name_key(kPrivateCopyFolder))
            return error(display_name(path) + ": is the folder where the launcher makes its "
                                              "private copies; leave it out");
        // The key is the whole path, so equal names in different folders do not clash. "Lib" and
        // "lib" side by side do, and the second is refused before it is entered.
        const auto [earlier, added] = keys_.emplace(windows_name_key(install_path), path);
        if (!added)
            return error(display_name(path) + ": differs from " + display_name(earlier->second) +
                         " only in case, and Windows takes them as one name");
        return {};
    }

    fs::path root_;
    std::vector<RuntimeFile> files_;
    std::map<std::string, fs::path> keys_;
};

}  // namespace

Result<std::vector<RuntimeFile>> read_runtime_folder(const fs::path& root) {
    FolderReader reader(root);
    if (Status read = reader.read(root, ""); !read) return read.failure();
    return reader.take();
}

}  // namespace packer
