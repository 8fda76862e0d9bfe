// The request a later launch hands over: the arguments split from the
// command tail as the application's own runtime would have got them.
#include "launcher/instance_request.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> fields_of(const Request& request) {
    std::vector<std::string> fields;
    std::string field;
    for (uint32_t i = 0; i < request.length; ++i) {
        if (request.bytes[i] == '\0') {
            fields.push_back(field);
            field.clear();
        } else {
            field += request.bytes[i];
        }
    }
    EXPECT_TRUE(field.empty()) << "the last field has no NUL";
    return fields;
}

struct SplitCase {
    const char* tail;
    std::vector<std::string> arguments;
};

TEST(InstanceRequest, ArgumentsAreSplitAsTheCRuntimeSplitsACommandLine) {
    const SplitCase cases[] = {
        {"", {}},
        {"   \t ", {}},
        {"a", {"a"}},
        {"report.txt  --fast", {"report.txt", "--fast"}},
        {"\"C:\\My Files\\a b.txt\" x", {"C:\\My Files\\a b.txt", "x"}},
        {"\"\"", {""}},
        {"a \"\" b", {"a", "", "b"}},
        {"\"\" \"\"", {"", ""}},
        {"ab\"c d\"e", {"abc de"}},
        {"\\\"quoted\\\"", {"\"quoted\""}},
        {"\"say \\\"hi\\\"\"", {"say \"hi\""}},
        {"a\\\\b", {"a\\\\b"}},
        {"\"C:\\dir\\\\\" next", {"C:\\dir\\", "next"}},
        {"a\\\\\\\"b", {"a\\\"b"}},
        {"\"in \"\"quotes\"\"\"", {"in \"quotes\""}},
        {"\"open", {"open"}},
        {"tab\there", {"tab", "here"}},
        {"\xC3\xA9t\xC3\xA9 \"\xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80\"",
         {"\xC3\xA9t\xC3\xA9", "\xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80"}},
        {"trailing\\", {"trailing\\"}},
    };
    for (const SplitCase& c : cases) {
        char bytes[256];
        Request request{bytes, sizeof bytes, 0};
        ASSERT_TRUE(append_request_arguments(request, c.tail)) << c.tail;
        EXPECT_EQ(fields_of(request), c.arguments) << c.tail;
    }
}

TEST(InstanceRequest, TheFolderComesFirstAndEveryFieldEndsInANul) {
    char bytes[64];
    Request request{bytes, sizeof bytes, 0};
    ASSERT_TRUE(append_request_field(request, "C:\\Work"));
    ASSERT_TRUE(append_request_arguments(request, "a \"\""));
    EXPECT_EQ(std::string(bytes, request.length), std::string("C:\\Work\0a\0\0", 11));
}

// Every capacity from nothing to enough: a request that does not fit is
// refused whole, the bytes before it kept, never a field cut short.
TEST(InstanceRequest, ArgumentsThatDoNotFitAreRefusedWholeAtEveryCapacity) {
    const std::string tail = "one \"t w o\" \\\"three\\\" \"\"";
    const std::string whole = std::string("one\0t w o\0\"three\"\0\0", 19);
    for (uint32_t capacity = 0; capacity <= whole.size() + 4; ++capacity) {
        std::vector<char> bytes(capacity + 4, 'x');
        Request request{bytes.data(), capacity, 0};
        const int fits = append_request_arguments(request, tail.c_str());
        EXPECT_EQ(fits, capacity >= whole.size() ? 1 : 0) << capacity;
        EXPECT_EQ(request.length, fits ? whole.size() : 0u) << capacity;
        if (fits) {
            EXPECT_EQ(std::string(bytes.data(), request.length), whole);
        }
        for (uint32_t i = capacity; i < bytes.size(); ++i)
            EXPECT_EQ(bytes[i], 'x') << "written past the capacity " << capacity;
    }
    char small[4];
    Request request{small, sizeof small, 0};
    EXPECT_TRUE(append_request_field(request, "abc"));
    EXPECT_FALSE(append_request_field(request, "d"));
    EXPECT_EQ(request.length, 4u);
}

// The launcher sizes the request's buffer on this: the folder, then the
// arguments in no more than the tail's bytes and one NUL.
TEST(InstanceRequest, ArgumentsNeverTakeMoreThanTheTailAndOneNul) {
    const char* const tails[] = {"a b", "\"\" \"\" \"\"", "\"a\" \"b\"", "\\\\\\\"", "x"};
    for (const char* tail : tails) {
        char bytes[64];
        Request request{bytes, sizeof bytes, 0};
        ASSERT_TRUE(append_request_arguments(request, tail));
        EXPECT_LE(request.length, std::string(tail).size() + 1) << tail;
    }
}

}  // namespace
