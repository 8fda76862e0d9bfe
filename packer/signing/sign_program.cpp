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

// The word with each marker replaced in one pass, so that a replacement is
// never read again for markers.
std::string replaced(const std::string& word, const std::string& input, const std::string& output) {
    std::string result;
    for (std::size_t at = 0; at < word.size();) {
        if (word.compare(at, sizeof kIn - 1, kIn) == 0) {
            result += input;
            at += sizeof kIn - 1;
        } else if (word.compare(at, sizeof kOut - 1, kOut) == 0) {
            result += output;
            at += sizeof kOut - 1;
        } else {
            result += word[at++];
        }
    }
    return result;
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
        return error(std::string("corvanel: --signer: the ") +
                     (quote == '"' ? "double" : "single") + " quote is not closed");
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
    for (std::size_t i = 1; i < arguments.size(); ++i)
        arguments[i] = replaced(arguments[i], input.string(), output.string());
    return arguments;
}

}  // namespace packer
