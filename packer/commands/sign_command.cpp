#include "packer/commands/sign_command.h"

#include <cstdio>
#include <cstdlib>
#include <map>

#include "packer/base/file_io.h"
#include "packer/image/image_safety.h"
#include "packer/image/pe_image.h"
#include "packer/inspect/launcher_checks.h"
#include "packer/inspect/launcher_file.h"
#include "packer/jar/jar_check.h"
#include "packer/signing/secret.h"
#include "packer/signing/sign_key_uri.h"
#include "packer/signing/sign_program.h"
#include "packer/signing/sign_table.h"
#include "packer/signing/sign_tools.h"

namespace packer {
namespace {

// osslsigncode's table size stays the same for the same certificate, key and
// options, but a time stamp or an ECDSA signature (whose numbers are random
// and often a byte shorter or longer) moves it across an 8-byte step. The
// comment must name the table's size before the file is signed, so each try
// aims at the size seen most often (ties: the larger) and signs again until
// the table has it. The aim moves only to a size seen more often than the
// one aimed at, never on a tie, so sizes that come in turn (two alternating,
// three in a cycle) are hit on their next round. ECDSA signatures vary by at
// most a few bytes, so a table of a signature and a time stamp falls on at
// most two sizes, one of them in half the tries or more: after the first
// try, which only measures, 63 tries fail with a chance below 2^-63. A
// signer whose table takes more sizes than that is no signer to retry.
constexpr int kSignTries = 64;
constexpr std::size_t kMostTableSizes = 4;
constexpr std::uint64_t kMaxPasswordFile = 64 * 1024;
constexpr const char* kSystemCertificates = "/etc/ssl/certs/ca-certificates.crt";

std::string name_of(const std::filesystem::path& path) { return display_name(path); }

// A message about `file` without the file's name in front.
std::string reason_of(const std::string& message, const std::filesystem::path& file) {
    const std::string prefix = display_name(file) + ": ";
    return message.compare(0, prefix.size(), prefix) == 0 ? message.substr(prefix.size()) : message;
}

ByteView bytes_of_text(const std::string& text) {
    return ByteView(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

// A password file's text without its one line end.
Result<std::string> read_password(const SignOptions& options) {
    // The variable was taken out of the environment when the packer started.
    if (options.pass_file.empty()) return secret_from_environment();
    // A pipe too (--pass-file <(...)): read to its end, up to the limit.
    hold_secret();
    Result<Bytes> bytes = read_stream(options.pass_file, kMaxPasswordFile);
    if (!bytes) return bytes.failure();
    std::string text(bytes->begin(), bytes->end());
    wipe(*bytes);
    if (!text.empty() && text.back() == '\n') text.pop_back();
    if (!text.empty() && text.back() == '\r') text.pop_back();
    return text;
}

// Where the signature comes from: exactly one of these is given.
enum class Source { key_files, bundle, token, program, saved };

// The options the chosen source cannot use, by name: an outside signer and a
// saved signature take nothing of osslsigncode's.
Status check_unused(const SignOptions& options, const char* source) {
    const struct {
        const char* name;
        bool given;
    } unused[] = {
        {"--cert", !options.cert.empty()},
        {"--key", !options.key.empty()},
        {"--pass-file", !options.pass_file.empty()},
        {"--description", !options.description.empty()},
        {"--url", !options.url.empty()},
        {"--timestamp", !options.timestamp_url.empty()},
        {"--timestamp-cert", !options.timestamp_cert.empty()},
        {"--hash", !options.hash.empty()},
    };
    for (const auto& option : unused)
        if (option.given)
            return error(std::string("corvanel: ") + source + " takes no " + option.name);
    return {};
}

Result<Source> source_of(const SignOptions& options) {
    const bool pair = !options.cert.empty() || !options.key.empty();
    const bool token = !options.pkcs11_module.empty();
    const int sources = (pair || token) + !options.pkcs12.empty() + !options.signer.empty() +
                        !options.detached_in.empty();
    if (sources > 1)
        return error(
            "corvanel: give one of --cert with --key, --pkcs12, --pkcs11-module with --key, "
            "--signer or --detached-in");
    if (sources == 0)
        return error(
            "corvanel: signing needs --cert and --key, --pkcs12, --pkcs11-module with --key, "
            "--signer or --detached-in");
    if (!options.signer.empty()) {
        if (Status unused = check_unused(options, "--signer"); !unused) return unused.failure();
        return Source::program;
    }
    if (!options.detached_in.empty()) {
        if (Status unused = check_unused(options, "--detached-in"); !unused)
            return unused.failure();
        if (!options.detached_out.empty())
            return error(
                "corvanel: --detached-in applies a saved signature; --detached-out saves one");
        return Source::saved;
    }
    if (!options.pkcs12.empty()) return Source::bundle;
    if (token) {
        if (options.key.empty()) return error("corvanel: --pkcs11-module needs --key pkcs11:...");
        if (Status uri = check_key_uri(options.key.string()); !uri) return uri.failure();
        return Source::token;
    }
    if (options.key.string().compare(0, 7, "pkcs11:") == 0)
        return error("corvanel: a pkcs11: key needs --pkcs11-module, the token's module");
    if (options.cert.empty() || options.key.empty())
        return error(std::string("corvanel: --") + (options.cert.empty() ? "key" : "cert") +
                     " needs --" + (options.cert.empty() ? "cert" : "key") + " as well");
    return Source::key_files;
}

Result<Source> check_options(const SignOptions& options) {
    Result<Source> source = source_of(options);
    if (!source) return source;
    if (options.timestamp_cert.empty() != options.timestamp_key.empty())
        return error("corvanel: --timestamp-cert and --timestamp-key go together");
    if (!options.timestamp_cert.empty() && !options.timestamp_url.empty())
        return error("corvanel: give either --timestamp or --timestamp-cert, not both");
    // The password file is read once, as a stream, and not opened here.
    const std::filesystem::path key_file = *source == Source::token ? "" : options.key;
    for (const std::filesystem::path* file :
         {&options.cert, &key_file, &options.pkcs12, &options.pkcs11_module,
          &options.timestamp_cert, &options.timestamp_key, &options.detached_in}) {
        if (file->empty()) continue;
        Result<InputFile> opened = InputFile::open(*file);
        if (!opened) return opened.failure();
    }
    return source;
}

// The one line a failed tool run gives: its reason, without the password.
Error tool_failed(const std::string& subject, const std::string& what, const ToolRun& run,
                  const std::string& password) {
    std::string reason = tool_reason(run.output);
    // Replaced whole: masking the password's places in it would still show
    // what is around them, and a short password would mask parts of words.
    if (!password.empty() && reason.find(password) != std::string::npos)
        reason = "its message is not shown, as it holds the password";
    return error(subject + ": " + what + ": " + reason);
}

// Why osslsigncode verify refused a file: the chain's error, which it gives
// only inside a coded line, or a digest that does not match.
std::string verify_reason(const std::string& output) {
    const std::string marker = "Verify error:";
    if (const std::size_t at = output.find(marker); at != std::string::npos) {
        std::string reason =
            output.substr(at + marker.size(), output.find('\n', at) - at - marker.size());
        while (!reason.empty() && reason.front() == ' ') reason.erase(0, 1);
        return lower_first(reason);
    }
    if (output.find("MISMATCH") != std::string::npos) return "its digest does not match the file";
    return tool_reason(output);
}

// Removes a scratch file on every path out.
struct RemoveOnExit {
    explicit RemoveOnExit(std::filesystem::path scratch)
        : path(std::move(scratch)), guard(path) {}
    RemoveOnExit(const RemoveOnExit&) = delete;
    RemoveOnExit& operator=(const RemoveOnExit&) = delete;
    std::filesystem::path path;
    ScratchGuard guard;
    ~RemoveOnExit() {
        std::error_code ignored;
        if (!path.empty()) std::filesystem::remove(path, ignored);
    }
};

Status set_comment_size(const std::filesystem::path& file, std::uint64_t size_of_file,
                        std::uint16_t comment) {
    std::FILE* stream = std::fopen(file.string().c_str(), "r+b");
    if (!stream) return error(name_of(file) + ": cannot open: " + system_reason());
    const std::uint8_t bytes[2] = {static_cast<std::uint8_t>(comment),
                                   static_cast<std::uint8_t>(comment >> 8)};
    const bool done = std::fseek(stream, static_cast<long>(size_of_file - 2), SEEK_SET) == 0 &&
                      std::fwrite(bytes, 1, 2, stream) == 2;
    const bool closed = std::fclose(stream) == 0;
    if (!done || !closed) return error(name_of(file) + ": cannot write: " + system_reason());
    return {};
}

// The input as osslsigncode gets it: the image without checksum or
// certificate table, and the archive up to its end record, whose comment
// (the jar's own, or an old signature) is dropped.
struct Prepared {
    std::filesystem::path path;
    std::uint64_t size = 0;
};

Result<Prepared> prepare_input(const std::filesystem::path& input,
                               const std::filesystem::path& folder) {
    Result<InputFile> file = InputFile::open(input);
    if (!file) return file.failure();
    const std::string name = file->name();
    Result<PeImage> image = PeImage::read(*file);
    if (!image)
        return error(name + ": is not a launcher file: " + reason_of(image.message(), input));
    const DataDirectory table = image->directory(pe::kDirectoryCertificates);
    std::uint64_t content_end = file->size();
    if (table.rva || table.size) {
        if (std::uint64_t{table.rva} + table.size != file->size() || table.rva < image->image_end())
            return error(name +
                         ": its certificate table is not the file's last bytes, so its old "
                         "signature cannot be dropped");
        content_end = table.rva;
    }
    const std::optional<std::uint64_t> end =
        find_end_record_for_signing(*file, image->image_end(), content_end);
    if (!end) return error(name + ": is not a launcher file: no archive follows its image");
    Prepared prepared{folder / "unsigned.exe", *end + kZipEndRecordSize};

    PeImage header = std::move(*image);
    header.set_checksum(0);
    header.set_directory(pe::kDirectoryCertificates, {});
    Result<OutputFile> out = OutputFile::create_beside(prepared.path);
    if (!out) return out.failure();
    const std::uint64_t image_end = header.image_end();
    if (Status written = out->write(ByteView(header.bytes()).subspan(0, image_end)); !written)
        return written.failure();
    if (Status copied = out->copy_from(*file, image_end, prepared.size - 2 - image_end); !copied)
        return copied.failure();
    const std::uint8_t no_comment[2] = {0, 0};
    if (Status written = out->write(no_comment); !written) return written.failure();
    if (Status committed = out->commit(); !committed) return committed.failure();

    Result<InputFile> check = InputFile::open(prepared.path);
    if (!check) return check.failure();
    Result<ArchiveInfo> archive = inspect_archive(*check, image_end);
    if (!archive)
        return error(name +
                     ": is not a launcher file: " + reason_of(archive.message(), prepared.path));
    return prepared;
}

// The launcher rules, before a byte is copied: the image must be a
// launcher's (its code one flavour's, its headers and safety the
// launcher's), so that a foreign program with a jar appended is never
// signed; and unless an old signature hides it, the archive must be there.
Status check_launcher(const std::filesystem::path& input) {
    if (Result<InputFile> opened = InputFile::open(input); !opened) return opened.failure();
    Result<LauncherFile> file = read_launcher_file(input);
    if (!file) return error(display_name(input) + ": is not a launcher file: " +
                            reason_of(file.message(), input));
    const std::string name = display_name(input) + ": is not a launcher file: ";
    std::vector<std::string> problems = header_problems(file->image);
    const std::vector<std::string> safety = image_safety_problems(file->image);
    problems.insert(problems.end(), safety.begin(), safety.end());
    if (file->report.runtime_exe.empty())
        problems.insert(problems.begin(), "its code is not a launcher's (it starts no runtime)");
    if (!problems.empty()) return error(name + problems.front());
    if (!file->report.archive && file->image.directory(pe::kDirectoryCertificates).rva == 0) {
        for (const std::string& warning : file->report.warnings)
            if (warning.rfind("the appended archive: ", 0) == 0) return error(name + warning);
        return error(name + "no archive follows its image");
    }
    return {};
}

// The signed file's certificate table, which must follow the prepared
// content and its padding and end the file.
Result<std::uint32_t> signed_table_size(const std::filesystem::path& signed_file,
                                        std::uint64_t table_offset, const std::string& name,
                                        const std::string& tool) {
    Result<InputFile> file = InputFile::open(signed_file);
    if (!file) return file.failure();
    Result<PeImage> image = PeImage::read(*file);
    if (!image) return image.failure();
    const DataDirectory table = image->directory(pe::kDirectoryCertificates);
    if (table.rva != table_offset || std::uint64_t{table.rva} + table.size != file->size())
        return error(name + ": " + tool + " did not append its certificate table at byte " +
                     std::to_string(table_offset));
    return table.size;
}

Status check_signed_file(const std::filesystem::path& signed_file, const std::string& name) {
    Result<LauncherFile> file = read_launcher_file(signed_file);
    if (!file) return file.failure();
    const LauncherReport& report = file->report;
    if (!report.signature.problems.empty())
        return error(name + ": the signed file is wrong: " + report.signature.problems.front());
    if (!report.archive) return error(name + ": java finds no archive in the signed file");
    if (!report.signature.signature || !report.signature.signature->signer)
        return error(name + ": the signed file holds no readable signature");
    return {};
}

}  // namespace

struct Signer::State {
    SignOptions options;
    Source source;
    std::string password;
    PrivateFolder folder;
    // The signer's certificates and the system's; empty when only the signed
    // file tells who signed it.
    std::filesystem::path trusted;
    SignerProgram program;               // with --signer
    std::uint32_t saved_table_size = 0;  // with --detached-in


    Status gather_trusted();
    Status write_trusted(std::string pem, const std::filesystem::path& to) const;
    Result<std::string> carried_certificates(const std::filesystem::path& signature) const;
    Status run_program(const std::filesystem::path& input,
                       const std::filesystem::path& output) const;
    Status attach_saved(const std::filesystem::path& input,
                        const std::filesystem::path& output) const;
    // The tool whose output a signing is: osslsigncode or the outside signer.
    std::string tool() const;
};

Result<Signer> Signer::create(const SignOptions& options) {
    Result<Source> source = check_options(options);
    if (!source) return source.failure();
    // An outside signer takes its secrets from its own environment, and a
    // saved signature needs none.
    std::string password;
    if (*source != Source::program && *source != Source::saved) {
        Result<std::string> read = read_password(options);
        if (!read) return read.failure();
        // Copied and wiped rather than moved: a short text's move leaves
        // its bytes behind.
        password = *read;
        wipe(*read);
    }
    Result<PrivateFolder> folder = PrivateFolder::create();
    if (!folder) return folder.failure();
    // The password is wiped when the last copy of the signer goes.
    std::shared_ptr<State> state(new State{options, *source, password, std::move(*folder), {}, {}, 0},
                                 [](State* done) {
                                     wipe(done->password);
                                     delete done;
                                 });
    wipe(password);
    if (*source == Source::program) {
        Result<SignerProgram> program = parse_signer_program(options.signer);
        if (!program) return program.failure();
        state->program = std::move(*program);
    }
    if (*source == Source::saved) {
        // osslsigncode's table: an 8-byte header, the signature, padding to 8.
        std::error_code code;
        const std::uint64_t size = std::filesystem::file_size(options.detached_in, code);
        if (code)
            return error(name_of(options.detached_in) +
                         ": cannot read its size: " + lower_first(code.message()));
        const std::uint64_t table =
            (size + 8 + kTableAlignment - 1) / kTableAlignment * kTableAlignment;
        if (table > 0xffff)
            return error(name_of(options.detached_in) + ": is no saved signature: it holds " +
                         std::to_string(size) + " bytes, more than a signature's table can");
        state->saved_table_size = static_cast<std::uint32_t>(table);
    }
    if (Status gathered = state->gather_trusted(); !gathered) return gathered.failure();
    return Signer(std::move(state));
}

Status Signer::State::write_trusted(std::string pem, const std::filesystem::path& to) const {
    std::error_code code;
    if (std::filesystem::exists(kSystemCertificates, code)) {
        Result<Bytes> system = read_small_file(kSystemCertificates, 64u << 20);
        if (system) pem += "\n" + std::string(system->begin(), system->end());
    }
    Result<OutputFile> out = OutputFile::create_beside(to);
    if (!out) return out.failure();
    if (Status written = out->write(bytes_of_text(pem)); !written) return written;
    return out->commit();
}

// The certificates a PKCS#7 signature in DER carries, as PEM.
Result<std::string> Signer::State::carried_certificates(
    const std::filesystem::path& signature) const {
    const std::filesystem::path carried = folder.path() / "carried.pem";
    Result<ToolRun> run = run_tool({"openssl", "pkcs7", "-inform", "DER", "-in", signature.string(),
                                    "-print_certs", "-out", carried.string()},
                                   "");
    if (!run) return run.failure();
    if (run->status != 0)
        return tool_failed(name_of(signature), "is no signature openssl can read", *run, "");
    Result<Bytes> read = read_small_file(carried, kMaxPasswordFile * 16);
    if (!read) return read.failure();
    return std::string(read->begin(), read->end());
}

// The signer's certificates as PEM, then the system's, as the file a
// signature is verified against: a self-signed certificate is its own
// anchor, one issued by a known authority finds it among the system's. A
// token's certificate and an outside signer's are known only once a file
// is signed.
Status Signer::State::gather_trusted() {
    if (source == Source::token ? options.cert.empty() : source == Source::program) return {};
    trusted = folder.path() / "trusted.pem";
    if (source == Source::saved) {
        Result<std::string> carried = carried_certificates(options.detached_in);
        if (!carried)
            return error(retold(carried.message(), options.detached_in, options.detached_in));
        return write_trusted(std::move(*carried), trusted);
    }
    const std::filesystem::path converted = folder.path() / "signer.pem";
    std::string pem;
    if (options.pkcs12.empty()) {
        Result<Bytes> cert = read_small_file(options.cert, kMaxPasswordFile * 16);
        if (!cert) return cert.failure();
        pem.assign(cert->begin(), cert->end());
    }
    if (!options.pkcs12.empty() || pem.find("-----BEGIN") == std::string::npos) {
        std::vector<std::string> command = {"openssl"};
        if (options.pkcs12.empty())
            command.insert(command.end(), {"x509", "-inform", "DER", "-in", options.cert.string()});
        else
            command.insert(command.end(), {"pkcs12", "-in", options.pkcs12.string(), "-nokeys",
                                           "-passin", "stdin"});
        command.insert(command.end(), {"-out", converted.string()});
        Result<ToolRun> run = run_tool(command, password);
        if (!run) return run.failure();
        const std::filesystem::path& source_file =
            options.pkcs12.empty() ? options.cert : options.pkcs12;
        if (run->status != 0)
            return tool_failed(name_of(source_file), "cannot read its certificate", *run, password);
        Result<Bytes> read = read_small_file(converted, kMaxPasswordFile * 16);
        if (!read) return read.failure();
        pem.assign(read->begin(), read->end());
    }
    return write_trusted(std::move(pem), trusted);
}

std::string Signer::State::tool() const {
    if (source != Source::program) return "osslsigncode";
    return "the signer " + std::filesystem::path(program.words.front()).filename().string();
}

// The outside signer, with nothing on its standard input: what it needs
// besides the files it finds in its environment. One that signs in place is
// given a copy of the input where the output goes.
Status Signer::State::run_program(const std::filesystem::path& input,
                                  const std::filesystem::path& output) const {
    const std::string name = name_of(input);
    if (program.in_place) {
        std::error_code code;
        std::filesystem::copy_file(input, output, code);
        if (code) return error(name_of(output) + ": cannot write: " + lower_first(code.message()));
    }
    Result<ToolRun> run =
        run_tool(signer_arguments(program, program.in_place ? output : input, output), "");
    if (!run) return error(name + ": " + tool() + ": " + reason_of(run.message(), input));
    std::error_code ignored;
    if (run->status != 0) {
        std::filesystem::remove(output, ignored);
        return tool_failed(name, tool() + " failed", *run, "");
    }
    if (!std::filesystem::is_regular_file(output, ignored))
        return error(name + ": " + tool() + " wrote no signed file");
    return {};
}

Status Signer::State::attach_saved(const std::filesystem::path& input,
                                   const std::filesystem::path& output) const {
    Result<ToolRun> run =
        run_tool({"osslsigncode", "attach-signature", "-sigin", options.detached_in.string(),
                  "-CAfile", trusted.string(), "-in", input.string(), "-out", output.string()},
                 "");
    if (!run) return run.failure();
    if (run->status == 0) return {};
    std::error_code ignored;
    std::filesystem::remove(output, ignored);
    if (run->output.find("Signature mismatch") != std::string::npos ||
        run->output.find("MISMATCH") != std::string::npos)
        return error(name_of(input) + ": the saved signature " + name_of(options.detached_in) +
                     " is not this file's: it was made for other bytes");
    return tool_failed(
        name_of(input),
        "osslsigncode cannot apply the saved signature " + name_of(options.detached_in), *run, "");
}

Status Signer::sign(const std::filesystem::path& input, const std::filesystem::path& output) const {
    const State& state = *state_;
    if (state.source == Source::program) return state.run_program(input, output);
    if (state.source == Source::saved) return state.attach_saved(input, output);
    const SignOptions& options = state.options;
    std::vector<std::string> command = {"osslsigncode", "sign"};
    switch (state.source) {
        case Source::bundle:
            command.insert(command.end(), {"-pkcs12", options.pkcs12.string()});
            break;
        case Source::token:
            // The token's module is loaded by OpenSSL's pkcs11 engine, which
            // takes the PIN osslsigncode reads below.
            command.insert(command.end(), {"-pkcs11module", options.pkcs11_module.string()});
            if (options.cert.empty())
                command.insert(command.end(),
                               {"-pkcs11cert", certificate_uri(options.key.string())});
            else
                command.insert(command.end(), {"-certs", options.cert.string()});
            command.insert(command.end(), {"-key", options.key.string()});
            break;
        default:
            command.insert(command.end(),
                           {"-certs", options.cert.string(), "-key", options.key.string()});
    }
    // "-": the password is read from standard input, never from the command
    // line. Without one, a key that needs one fails: there is no terminal
    // to ask on.
    if (!state.password.empty()) command.insert(command.end(), {"-readpass", "-"});
    command.insert(command.end(), {"-h", options.hash.empty() ? "sha256" : options.hash});
    if (!options.description.empty()) command.insert(command.end(), {"-n", options.description});
    if (!options.url.empty()) command.insert(command.end(), {"-i", options.url});
    if (!options.timestamp_url.empty())
        command.insert(command.end(), {"-ts", options.timestamp_url});
    if (!options.timestamp_cert.empty())
        command.insert(command.end(), {"-TSA-certs", options.timestamp_cert.string(), "-TSA-key",
                                       options.timestamp_key.string()});
    command.insert(command.end(), {"-in", input.string(), "-out", output.string()});
    Result<ToolRun> run = run_tool(command, state.password);
    if (!run) return run.failure();
    if (run->status != 0) {
        std::error_code ignored;
        std::filesystem::remove(output, ignored);
        return tool_failed(name_of(input), "osslsigncode cannot sign it", *run, state.password);
    }
    return {};
}

Status Signer::verify(const std::filesystem::path& signed_file) const {
    const State& state = *state_;
    const SignOptions& options = state.options;
    std::filesystem::path trusted = state.trusted;
    if (trusted.empty()) {
        const std::filesystem::path signature = state.folder.path() / "signature.der";
        std::error_code ignored;
        std::filesystem::remove(signature, ignored);
        Result<ToolRun> extracted = run_tool({"osslsigncode", "extract-signature", "-in",
                                              signed_file.string(), "-out", signature.string()},
                                             "");
        if (!extracted) return extracted.failure();
        if (extracted->status != 0)
            return tool_failed(name_of(signed_file), "its signature cannot be read", *extracted,
                               "");
        Result<std::string> carried = state.carried_certificates(signature);
        if (!carried) return error(retold(carried.message(), signature, signed_file));
        trusted = state.folder.path() / "carried-trusted.pem";
        if (Status written = state.write_trusted(std::move(*carried), trusted); !written)
            return written;
    }
    std::vector<std::string> command = {"osslsigncode",       "verify",  "-in",
                                        signed_file.string(), "-CAfile", trusted.string()};
    if (!options.timestamp_cert.empty())
        command.insert(command.end(), {"-TSA-CAfile", options.timestamp_cert.string()});
    Result<ToolRun> run = run_tool(command, "");
    if (!run) return run.failure();
    if (run->status != 0)
        return error(name_of(signed_file) +
                     ": the signed file does not verify: " + verify_reason(run->output));
    return {};
}

std::uint32_t Signer::expected_table_size() const { return state_->saved_table_size; }

std::string Signer::tool() const { return state_->tool(); }

Status Signer::save_signature(const std::filesystem::path& signed_file) const {
    const std::filesystem::path& target = state_->options.detached_out;
    if (target.empty()) return {};
    Result<std::filesystem::path> temporary = unused_name_beside(target);
    if (!temporary) return temporary.failure();
    RemoveOnExit scratch{*temporary};
    Result<ToolRun> run = run_tool({"osslsigncode", "extract-signature", "-in",
                                    signed_file.string(), "-out", temporary->string()},
                                   "");
    if (!run) return run.failure();
    if (run->status != 0)
        return tool_failed(name_of(target), "cannot save the signature", *run, "");
    scratch.path.clear();
    return move_into_place(*temporary, target);
}

const std::filesystem::path& Signer::scratch() const { return state_->folder.path(); }

Status Signer::check_output(const std::filesystem::path& target) const {
    const SignOptions& options = state_->options;
    for (const std::filesystem::path* file :
         {&options.cert, &options.key, &options.pkcs12, &options.pkcs11_module, &options.pass_file,
          &options.timestamp_cert, &options.timestamp_key, &options.detached_in,
          &options.detached_out})
        if (!file->empty() && same_file(target, *file))
            return error(name_of(target) +
                         ": is also an input of the signature; write the output to another file");
    return {};
}

Status sign_launcher_file(const std::filesystem::path& input, const std::filesystem::path& output,
                          const SignOptions& options) {
    const std::filesystem::path& target = output.empty() ? input : output;
    const std::string name = name_of(input);
    if (Status launcher = check_launcher(input); !launcher) return launcher;
    Result<Signer> signer = Signer::create(options);
    if (!signer) return signer.failure();
    if (Status distinct = signer->check_output(target); !distinct) return distinct;
    Result<Prepared> prepared = prepare_input(input, signer->scratch());
    if (!prepared) return prepared.failure();
    // osslsigncode pads the file to 8 bytes and appends the table: the
    // archive's comment covers both.
    const std::uint64_t padding =
        (kTableAlignment - prepared->size % kTableAlignment) % kTableAlignment;
    const std::uint64_t table_offset = prepared->size + padding;
    // Unknown (0) but for a saved signature: the first signing measures it.
    std::uint64_t table_size = signer->expected_table_size();
    std::map<std::uint32_t, int> seen;
    for (int attempt = 0; attempt < kSignTries; ++attempt) {
        const std::uint64_t comment = padding + table_size;
        if (comment > 0xffff)
            return error(name + ": the signature takes " + std::to_string(table_size) +
                         " bytes, more than an archive comment can cover");
        if (Status set = set_comment_size(prepared->path, prepared->size,
                                          static_cast<std::uint16_t>(comment));
            !set)
            return set;
        Result<std::filesystem::path> temporary = unused_name_beside(target);
        if (!temporary) return temporary.failure();
        RemoveOnExit scratch{*temporary};
        if (Status signed_now = signer->sign(prepared->path, *temporary); !signed_now)
            return error(retold(signed_now.message(), prepared->path, input));
        Result<std::uint32_t> size =
            signed_table_size(*temporary, table_offset, name, signer->tool());
        if (!size) return size.failure();
        if (*size != table_size) {
            ++seen[*size];
            if (seen.size() > kMostTableSizes)
                return error(name + ": the signature's size changed on each try (" +
                             std::to_string(seen.size()) +
                             " sizes); the archive comment could not be made to cover it");
            if (table_size == 0 || seen[*size] > seen[static_cast<std::uint32_t>(table_size)])
                table_size = *size;
            continue;
        }
        if (Status checked = check_signed_file(*temporary, name); !checked) return checked;
        if (Status verified = signer->verify(*temporary); !verified)
            return error(retold(verified.message(), *temporary, input));
        if (Status saved = signer->save_signature(*temporary); !saved) return saved;
        scratch.path.clear();
        return move_into_place(*temporary, target);
    }
    return error(name + ": the signature's size changed on each of " + std::to_string(kSignTries) +
                 " tries; the archive comment could not be made to cover it");
}

Status sign_installer_package(const Signer& signer, const std::filesystem::path& package,
                              const std::filesystem::path& output) {
    if (Status distinct = signer.check_output(output); !distinct) return distinct;
    Result<std::filesystem::path> temporary = unused_name_beside(package);
    if (!temporary) return temporary.failure();
    RemoveOnExit scratch{*temporary};
    if (Status signed_now = signer.sign(package, *temporary); !signed_now)
        return error(retold(signed_now.message(), package, output));
    if (Status verified = signer.verify(*temporary); !verified)
        return error(retold(verified.message(), *temporary, output));
    if (Status saved = signer.save_signature(*temporary); !saved) return saved;
    std::error_code code;
    std::filesystem::rename(*temporary, package, code);
    if (code)
        return error(name_of(output) +
                     ": cannot replace the unsigned package with the signed one: " +
                     lower_first(code.message()));
    scratch.path.clear();
    return {};
}

}  // namespace packer
