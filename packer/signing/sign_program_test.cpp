// The rule that splits an outside signer's command into words, and the
// replacement of {in} and {out}.
#include "packer/signing/sign_program.h"

#include <gtest/gtest.h>

namespace packer {
namespace {

struct Split {
    const char* text;
    std::vector<std::string> words;
    bool in_place;
};

TEST(SignerProgram, WordsAreSplitAtSpacesAndGroupedByQuotes) {
    const Split cases[] = {
        {"sign {in} {out}", {"sign", "{in}", "{out}"}, false},
        {"  sign\t-x  {in}   {out}  ", {"sign", "-x", "{in}", "{out}"}, false},
        {"'my signer' \"two words\" {in} {out}",
         {"my signer", "two words", "{in}", "{out}"},
         false},
        {"sign --in={in} -o'ut {out}'", {"sign", "--in={in}", "-out {out}"}, false},
        {"sign '' {in} {out}", {"sign", "", "{in}", "{out}"}, false},
        {"sign \"it's\" '\"' {in} {out}", {"sign", "it's", "\"", "{in}", "{out}"}, false},
        {"sign $HOME *.exe ~ \\n {in} {out}",
         {"sign", "$HOME", "*.exe", "~", "\\n", "{in}", "{out}"},
         false},
        {"signtool sign /fd sha256 {in}", {"signtool", "sign", "/fd", "sha256", "{in}"}, true},
    };
    for (const Split& c : cases) {
        SCOPED_TRACE(c.text);
        Result<SignerProgram> program = parse_signer_program(c.text);
        ASSERT_TRUE(program) << program.message();
        EXPECT_EQ(program->words, c.words);
        EXPECT_EQ(program->in_place, c.in_place);
    }
}

TEST(SignerProgram, AnUnusableCommandIsOneLine) {
    const std::pair<const char*, const char*> cases[] = {
        {"", "corvanel: --signer: no program is named"},
        {"   ", "corvanel: --signer: no program is named"},
        {"'' {in} {out}", "corvanel: --signer: no program is named"},
        {"sign 'a {in} {out}", "corvanel: --signer: the single quote is not closed"},
        {"sign \"a {in} {out}", "corvanel: --signer: the double quote is not closed"},
        {"sign {out}", "corvanel: --signer: the command names no {in}, the file to sign"},
        {"{in} {out}", "corvanel: --signer: the command names no {in}, the file to sign"},
    };
    for (const auto& [text, message] : cases) {
        SCOPED_TRACE(text);
        Result<SignerProgram> program = parse_signer_program(text);
        ASSERT_FALSE(program);
        EXPECT_EQ(program.message(), message);
    }
}

TEST(SignerProgram, InAndOutAreReplacedInEveryArgument) {
    Result<SignerProgram> program =
        parse_signer_program("{in}-tool --in={in} {out} '{out}.log' {in}{out} {inside}");
    ASSERT_TRUE(program);
    EXPECT_EQ(signer_arguments(*program, "/tmp/a b.exe", "out.exe"),
              (std::vector<std::string>{"{in}-tool", "--in=/tmp/a b.exe", "out.exe", "out.exe.log",
                                        "/tmp/a b.exeout.exe", "{inside}"}));
    // A path that holds a marker itself is not replaced again.
    EXPECT_EQ(
        signer_arguments(*program, "{out}", "x"),
        (std::vector<std::string>{"{in}-tool", "--in={out}", "x", "x.log", "{out}x", "{inside}"}));
}

}  // namespace
}  // namespace packer
