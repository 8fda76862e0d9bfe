// The prefix's handler of http and https addresses: instead of a browser it
// appends each address it is asked to open to a record file, one JSON line
// per address ({"address", "command_line"}).
//
//   url_handler.exe RECORD ADDRESS
//
// The rig registers it as the "open" command of both protocols with the
// record file in the command, so no browser ever starts under the tests.
#include <windows.h>

#include <string>

#include "tests/win/record.h"

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    const char* command_line = GetCommandLineA();
    std::string line = "{\"address\":" + record::quote(argv[2]) +
                       ",\"command_line\":" + record::quote(command_line ? command_line : "") +
                       "}";
    return record::append_line(argv[1], line) ? 0 : 1;
}
