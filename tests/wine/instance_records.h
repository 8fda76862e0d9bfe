// What the single-instance tests read back: the request folder that the
// first instance's command line names, the deliveries the recording
// stand-in took from it as the application, and the environment that makes
// the stand-in that application.
#pragma once

#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/rig/rig.h"
#include "tests/rig/wine_session.h"

namespace rig {

// The request folder (a host path) that `first`'s command line names in
// corvanel.instance.dir; empty when it names none.
inline fs::path instance_folder_of(const RuntimeStart& first) {
    const std::string property = "\"-Dcorvanel.instance.dir=";
    const size_t at = first.command_line.find(property);
    if (at == std::string::npos) return {};
    const size_t from = at + property.size();
    return host_path(first.command_line.substr(from, first.command_line.find('"', from) - from));
}

// The fields of each delivery recorded in `file` (the folder, then each
// argument), waiting for `count`.
inline std::vector<std::vector<std::string>> deliveries_in(const fs::path& file, size_t count,
                                                           int timeout_ms = 30000) {
    std::vector<std::vector<std::string>> out;
    for (const std::string& line : record_lines(file, count, timeout_ms)) {
        std::vector<std::string> fields;
        const nlohmann::json record = nlohmann::json::parse(line);
        EXPECT_EQ(record.value("read_error", 0u), 0u) << "a request could not be read: " << line;
        for (const nlohmann::json& field : record.at("fields"))
            fields.push_back(bytes_of(field.get<std::string>()));
        out.push_back(fields);
    }
    return out;
}

// The stand-in as the application: it takes requests (`mode` "take") or
// hangs ("hung"), stays `stay_ms` unless `stop_file` appears, and records
// each delivery in `record` (Windows paths).
inline std::map<std::string, std::string> instance_environment(
    const std::string& stop_file, const std::string& record, const std::string& mode = "take",
    const std::string& stay_ms = "120000") {
    return {{"STANDIN_INSTANCE", mode},
            {"STANDIN_SLEEP_MS", stay_ms},
            {"STANDIN_STOP_FILE", stop_file},
            {"STANDIN_DELIVERIES", record}};
}

}  // namespace rig
