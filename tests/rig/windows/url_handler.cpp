// The prefix's handler of http and https addresses: instead of a browser it
// appends each address it is asked to open to a record file, one JSON line
// per address: {"address", "command_line", "tick" (GetTickCount)}.
//
//   url_handler.exe ADDRESS
//
// The record file is named by URL_RECORD (the shell starts the handler from
// the program that opened the address, so it inherits that program's
// environment); unset: this program's own path followed by ".jsonl".
#include <windows.h>

#include <string>

#include "tests/rig/windows/record.h"

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    bool custom = false;
    std::string path = record::environment("URL_RECORD", &custom);
    if (!custom || path.empty()) path = record::module_path() + ".jsonl";
    const char* command_line = GetCommandLineA();
    std::string line = "{\"address\":" + record::quote(argv[1]) +
                       ",\"command_line\":" + record::quote(command_line ? command_line : "") +
                       ",\"tick\":" + std::to_string(GetTickCount()) + "}";
    return record::append_line(path, line) ? 0 : 1;
}
