#include "packer/signing/sign_program.h"

namespace packer {
namespace {

constexpr const char kIn[] = "{in}";
constexpr const char kOut[] = "{out}";

bool has(const std::vector<std::string>& words, const char* marker) {
    for (std::size_t i = 1; i < words.size(); ++i)
        if (words[i].find(marker) != std::string::npos) return true;
    return false;
}

void replace_all(std::string& word, const std::string& marker, const std::string& value) {
    for (std::size_t at = word.find(marker); at != std::string::npos;
         at = word.find(marker, at + value.size()))
        word.replace(at, marker.size(), value);
}

}  // namespace

Result<SignerProgram> parse_signer_program(const std::string& text) {
    SignerProgram program;
    std::string word;
    bool in_word = false;
    char quote = 0;
    for (const char c : text) {
        if (quote) {
            if (c == quote)
                quote = 0;
            else
                word += c;
        } else if (c == '\'' || c == '"') {
            quote = c;
            in_word = true;
        } else if (c == ' ' || c == '\t') {
            if (in_word) program.words.push_back(word);
            word.clear();
            in_word = false;
        } else {
            word += c;
            in_word = true;
        }
    }
    if (quote)
        return error(std::string("corvanel: --signer: the ") + (quote == '"' ? "double" : "single") +
                     " quote is not closed");
    if (in_word) program.words.push_back(word);
    if (program.words.empty() || program.words.front().empty())
        return error("corvanel: --signer: no program is named");
    if (!has(program.words, kIn))
        return error("corvanel: --signer: the command names no {in}, the file to sign");
    program.in_place = !has(program.words, kOut);
    return program;
}

std::vector<std::string> signer_arguments(const SignerProgram& program,
                                          const std::filesystem::path& input,
                                          const std::filesystem::path& output) {
    std::vector<std::string> arguments = program.words;
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        replace_all(arguments[i], kIn, input.string());
        replace_all(arguments[i], kOut, output.string());
    }
    return arguments;
}

}  // namespace packer
