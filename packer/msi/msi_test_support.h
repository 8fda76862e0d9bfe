// The fixture of the installer tests: a launcher's inputs, a stand-in
// runtime folder (with a 32-bit Windows runtime's release and javaw.exe)
// and an [msi] table in a scratch folder, `corvanel msi` run as a user
// would, and the package's tables read back with msiinfo.
#pragma once

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "packer/base/runtime_test_support.h"
#include "packer/base/test_support.h"

namespace packer::testing {

namespace fs = std::filesystem;

constexpr char kUpgradeCode[] = "6f1c2a9e-4b7d-4e21-9a0b-3c5d7e9f1a2b";

inline std::string text_of(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

inline std::string msi_table(const std::string& settings) { return "[msi]\n" + settings; }

// The [msi] keys every package test starts from.
inline const std::string kMsiKeys =
    std::string("name = \"Demo App\"\n") + "manufacturer = \"Acme & Sons [Tools]\"\n" +
    "version = \"1.2.3\"\n" + "upgrade_code = \"" + kUpgradeCode + "\"\n" +
    "runtime_dir = \"runtime\"\n" + "help_url = \"https://example.com/help\"\n" +
    "associations = [{ extension = \".demo\", description = \"Demo "
    "document\", content_type = \"application/x-demo\" }]\n";

// The launcher's keys: packed first, with its icon and runtime folder.
inline const std::string kLauncherKeys =
    "jar = \"app.jar\"\nout = \"demo.exe\"\nicon = \"app.ico\"\nruntime_dir = \"jre\"\n"
    "min_version = \"1.8\"\n\n";

class Msi : public ScratchTest {
   protected:
    void SetUp() override {
        ScratchTest::SetUp();
        write_file(path("app.jar"), make_jar("demo.Main"));
        write_file(path("app.ico"),
                   make_ico({make_icon_image(32, 1), make_icon_image(16, 2)}, {32, 16}));
        fs::create_directories(path("runtime/bin/server"));
        fs::create_directories(path("runtime/lib/security"));
        write_text(path("runtime/release"), release_of("Windows", "x86"));
        write_file(path("runtime/bin/javaw.exe"), pe_program(kMachineX86));
        write_text(path("runtime/bin/Jli.DLL"), "MZ library");
        write_text(path("runtime/bin/server/jvm.dll"), "MZ library below bin");
        write_text(path("runtime/lib/modules"), std::string(70000, 'm'));
        write_text(path("runtime/lib/security/java.policy"), "grant {};\n");
        write_config(kMsiKeys);
    }

    // app.toml: the launcher's settings (packed first) and the [msi] table.
    void write_config(const std::string& msi, const std::string& launcher = kLauncherKeys) {
        write_text(path("app.toml"), launcher + (msi.empty() ? "" : msi_table(msi)));
    }

    RunResult msi(std::vector<std::string> arguments = {},
                  const std::string& environment = "TZ=UTC") {
        std::string command = "cd " + shell_quote(dir_.string()) + " && env " + environment + " " +
                              shell_quote(corvanel_binary().string()) + " msi";
        if (arguments.empty()) arguments = {"app.toml"};
        for (const std::string& argument : arguments) command += " " + shell_quote(argument);
        return run(command, dir_);
    }

    RunResult tool(const std::string& command) {
        return run("cd " + shell_quote(dir_.string()) + " && (TZ=UTC " + command + ")", dir_);
    }

    std::string table(const std::string& package, const std::string& name) {
        RunResult exported = tool("msiinfo export " + shell_quote(package) + " " + name);
        EXPECT_EQ(exported.status, 0) << exported.err;
        // msiinfo ends its lines with CR LF.
        std::string text = exported.out;
        text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
        return text;
    }

    // `msi` with `arguments` is refused in one line holding `message`, status
    // 2, and the scratch folder is as it was.
    void expect_refused(const std::vector<std::string>& arguments, const std::string& message) {
        const std::set<std::string> before = listing();
        RunResult result = msi(arguments);
        EXPECT_EQ(result.status, 2);
        EXPECT_NE(result.err.find(message), std::string::npos) << result.err;
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
        EXPECT_EQ(listing(), before);
    }

    // Every file and folder below the scratch folder, with its size.
    std::set<std::string> listing() const {
        std::set<std::string> names;
        for (const auto& entry : fs::recursive_directory_iterator(dir_))
            names.insert(fs::relative(entry.path(), dir_).string() +
                         (entry.is_regular_file() ? " " + std::to_string(entry.file_size()) : ""));
        return names;
    }
};

inline std::string without(const std::string& keys, const std::string& key) {
    return std::regex_replace(keys, std::regex(key + " = [^\n]*\n"), "");
}

inline std::string with(const std::string& keys, const std::string& key, const std::string& value) {
    return without(keys, key) + key + " = " + value + "\n";
}

// A formatted text as Windows Installer reads it: [\x] is x, any other
// [...] is replaced (here by <...>), an unescaped brace is a group; in a
// registry value a leading "#" makes a number unless it is doubled.
inline std::string formatted(const std::string& text, bool registry_value) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text.compare(i, 2, "[\\") == 0 && i + 3 < text.size() && text[i + 3] == ']') {
            out += text[i + 2];
            i += 3;
        } else if (text[i] == '[') {
            const std::size_t end = text.find(']', i + 1);
            if (end == std::string::npos) return "<unbalanced>";
            const std::string inside = text.substr(i + 1, end - i - 1);
            out += "<" + inside + ">";
            i = end;
        } else if (text[i] == '{' || text[i] == '}') {
            out += "<group>";
        } else {
            out += text[i];
        }
    }
    if (registry_value && out.rfind("##", 0) == 0) return out.substr(1);
    if (registry_value && out.rfind('#', 0) == 0) return "<number>";
    return out;
}

// The Value of the Registry row whose key is `key` and name is `name`.
inline std::string registry_value(const std::string& export_text, const std::string& key,
                                  const std::string& name) {
    std::istringstream lines(export_text);
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> fields;
        std::istringstream columns(line);
        for (std::string field; std::getline(columns, field, '\t');) fields.push_back(field);
        if (!line.empty() && line.back() == '\t') fields.emplace_back();
        if (fields.size() == 6 && fields[2] == key && fields[3] == name) return fields[4];
    }
    return "<no row>";
}

inline const std::string kNoJar = "icon = \"app.ico\"\n\n";

}  // namespace packer::testing
