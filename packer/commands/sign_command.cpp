#include "packer/commands/sign_command.h"

#include <cstdio>
#include <cstdlib>
#include <map>

#include "packer/base/file_io.h"
#include "packer/commands/check_command.h"
#include "packer/image/pe_image.h"
#include "packer/inspect/launcher_file.h"
#include "packer/jar/jar_check.h"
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
    if (options.pass_file.empty()) {
        const char* variable = std::getenv(kPasswordVariable);
        return std::string(variable ? variable : "");
    }
    Result<Bytes> bytes = read_small_file(options.pass_file, kMaxPasswordFile);
    if (!bytes) return bytes.failure();
    std::string text(bytes->begin(), bytes->end());
    if (!text.empty() && text.back() == '\n') text.pop_back();
    if (!text.empty() && text.back() == '\r') text.pop_back();
    return text;
}

Status check_options(const SignOptions& options) {
    const bool pair = !options.cert.empty() || !options.key.empty();
    if (pair && !options.pkcs12.empty())
        return error("corvanel: give either --pkcs12 or --cert with --key, not both");
    if (!pair && options.pkcs12.empty())
        return error("corvanel: signing needs --cert and --key, or --pkcs12");
    if (pair && (options.cert.empty() || options.key.empty()))
        return error(std::string("corvanel: --") + (options.cert.empty() ? "key" : "cert") +
                     " needs --" + (options.cert.empty() ? "cert" : "key") + " as well");
    if (options.timestamp_cert.empty() != options.timestamp_key.empty())
        return error("corvanel: --timestamp-cert and --timestamp-key go together");
    if (!options.timestamp_cert.empty() && !options.timestamp_url.empty())
        return error("corvanel: give either --timestamp or --timestamp-cert, not both");
    for (const std::filesystem::path* file :
         {&options.cert, &options.key, &options.pkcs12, &options.pass_file, &options.timestamp_cert,
          &options.timestamp_key}) {
        if (file->empty()) continue;
        Result<InputFile> opened = InputFile::open(*file);
        if (!opened) return opened.failure();
    }
    return {};
}

// The one line a failed tool run gives: its reason, without the password.
Error tool_failed(const std::string& subject, const std::string& what, const ToolRun& run,
                  const std::string& password) {
    std::string reason = tool_reason(run.output);
    if (!password.empty())
        for (std::size_t at = reason.find(password); at != std::string::npos;
             at = reason.find(password))
            reason.replace(at, password.size(), "***");
    return error(subject + ": " + what + ": " + reason);
}

// Removes a scratch file on every path out.
struct RemoveOnExit {
    std::filesystem::path path;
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

// The signed file's certificate table, which must follow the prepared
// content and its padding and end the file.
Result<std::uint32_t> signed_table_size(const std::filesystem::path& signed_file,
                                        std::uint64_t table_offset, const std::string& name) {
    Result<InputFile> file = InputFile::open(signed_file);
    if (!file) return file.failure();
    Result<PeImage> image = PeImage::read(*file);
    if (!image) return image.failure();
    const DataDirectory table = image->directory(pe::kDirectoryCertificates);
    if (table.rva != table_offset || std::uint64_t{table.rva} + table.size != file->size())
        return error(name + ": osslsigncode did not append its certificate table at byte " +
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
    std::string password;
    PrivateFolder folder;
    std::filesystem::path trusted;  // the signer's certificates and the system's

    Status gather_trusted();
};

Result<Signer> Signer::create(const SignOptions& options) {
    if (Status valid = check_options(options); !valid) return valid.failure();
    Result<std::string> password = read_password(options);
    if (!password) return password.failure();
    Result<PrivateFolder> folder = PrivateFolder::create();
    if (!folder) return folder.failure();
    auto state =
        std::make_shared<State>(State{options, std::move(*password), std::move(*folder), {}});
    state->trusted = state->folder.path() / "trusted.pem";

    if (Status gathered = state->gather_trusted(); !gathered) return gathered.failure();
    return Signer(std::move(state));
}

// The signer's certificates as PEM, then the system's, as the file a
// signature is verified against: a self-signed certificate is its own
// anchor, one issued by a known authority finds it among the system's.
Status Signer::State::gather_trusted() {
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
        const std::filesystem::path& source =
            options.pkcs12.empty() ? options.cert : options.pkcs12;
        if (run->status != 0)
            return tool_failed(name_of(source), "cannot read its certificate", *run, password);
        Result<Bytes> read = read_small_file(converted, kMaxPasswordFile * 16);
        if (!read) return read.failure();
        pem.assign(read->begin(), read->end());
    }
    std::error_code code;
    if (std::filesystem::exists(kSystemCertificates, code)) {
        Result<Bytes> system = read_small_file(kSystemCertificates, 64u << 20);
        if (system) pem += "\n" + std::string(system->begin(), system->end());
    }
    Result<OutputFile> out = OutputFile::create_beside(trusted);
    if (!out) return out.failure();
    if (Status written = out->write(bytes_of_text(pem)); !written) return written;
    return out->commit();
}

Status Signer::sign(const std::filesystem::path& input, const std::filesystem::path& output) const {
    const SignOptions& options = state_->options;
    std::vector<std::string> command = {"osslsigncode", "sign"};
    if (options.pkcs12.empty())
        command.insert(command.end(),
                       {"-certs", options.cert.string(), "-key", options.key.string()});
    else
        command.insert(command.end(), {"-pkcs12", options.pkcs12.string()});
    // "-": the password is read from standard input, never from the command
    // line. Without one, a key that needs one fails: there is no terminal
    // to ask on.
    if (!state_->password.empty()) command.insert(command.end(), {"-readpass", "-"});
    command.insert(command.end(), {"-h", options.hash});
    if (!options.description.empty()) command.insert(command.end(), {"-n", options.description});
    if (!options.url.empty()) command.insert(command.end(), {"-i", options.url});
    if (!options.timestamp_url.empty())
        command.insert(command.end(), {"-ts", options.timestamp_url});
    if (!options.timestamp_cert.empty())
        command.insert(command.end(), {"-TSA-certs", options.timestamp_cert.string(), "-TSA-key",
                                       options.timestamp_key.string()});
    command.insert(command.end(), {"-in", input.string(), "-out", output.string()});
    Result<ToolRun> run = run_tool(command, state_->password);
    if (!run) return run.failure();
    if (run->status != 0) {
        std::error_code ignored;
        std::filesystem::remove(output, ignored);
        return tool_failed(name_of(input), "osslsigncode cannot sign it", *run, state_->password);
    }
    return {};
}

Status Signer::verify(const std::filesystem::path& signed_file) const {
    const SignOptions& options = state_->options;
    std::vector<std::string> command = {"osslsigncode",       "verify",  "-in",
                                        signed_file.string(), "-CAfile", state_->trusted.string()};
    if (!options.timestamp_cert.empty())
        command.insert(command.end(), {"-TSA-CAfile", options.timestamp_cert.string()});
    Result<ToolRun> run = run_tool(command, "");
    if (!run) return run.failure();
    if (run->status != 0)
        return tool_failed(name_of(signed_file), "the signed file does not verify", *run,
                           state_->password);
    return {};
}

const std::filesystem::path& Signer::scratch() const { return state_->folder.path(); }

Status Signer::check_output(const std::filesystem::path& target) const {
    const SignOptions& options = state_->options;
    for (const std::filesystem::path* file :
         {&options.cert, &options.key, &options.pkcs12, &options.pass_file, &options.timestamp_cert,
          &options.timestamp_key})
        if (!file->empty() && same_file(target, *file))
            return error(name_of(target) +
                         ": is also an input of the signature; write the output to another file");
    return {};
}

Status sign_launcher_file(const std::filesystem::path& input, const std::filesystem::path& output,
                          const SignOptions& options) {
    const std::filesystem::path& target = output.empty() ? input : output;
    const std::string name = name_of(input);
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
    std::uint64_t table_size = 0;  // none yet: the first signing measures it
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
        Result<std::uint32_t> size = signed_table_size(*temporary, table_offset, name);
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
