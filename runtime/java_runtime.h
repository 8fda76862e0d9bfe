// What the launcher relies on from a Java runtime installation: its registry
// records, the place of its windowless executable, the verb that opens its
// download page.
#pragma once

// Keys below HKEY_LOCAL_MACHINE, one subkey per installed version.
inline constexpr char kJreKey[] = "SOFTWARE\\JavaSoft\\Java Runtime Environment";
inline constexpr char kJdkKey[] = "SOFTWARE\\JavaSoft\\Java Development Kit";
// The value of a version's subkey that holds the home folder.
inline constexpr char kJavaHomeValue[] = "JavaHome";
// A development kit's own runtime, inside its home.
inline constexpr char kJdkRuntimeFolder[] = "\\jre";
// The windowless runtime executable, below a home folder, and the console
// one. Path capacities leave room for the longer, kRuntimeExeLength.
inline constexpr char kRuntimeExe[] = "\\bin\\javaw.exe";
inline constexpr char kConsoleRuntimeExe[] = "\\bin\\java.exe";
inline constexpr unsigned kRuntimeExeLength = sizeof kRuntimeExe - 1;  // 14
static_assert(sizeof kConsoleRuntimeExe <= sizeof kRuntimeExe);
// The shell verb for the download page, and the page opened when the
// configuration names none.
inline constexpr char kOpenVerb[] = "open";
inline constexpr char kDefaultDownloadUrl[] = "https://www.java.com/download/";
