// board_answer_test.cpp: a board's address and answers as the client reads them, hostile ones included.

#include "board_answer.h"

#include <gtest/gtest.h>

// These tests feed the client's parsing and text helpers tables of good and bad input and compare
// exact results. The checks are EXPECTs that print their input, so one failing row does not hide
// the rows after it.
TEST(BoardAddress, TakesHttpAndHttpsWithAPathAndRefusesTheRest)
{
    struct Case
    {
        const char *url;
        bool good;
        // Compared only when good is true; the empty strings in refused rows are filler.
        const char *origin;
        const char *path;
    };
    // An accepted address comes out normalised: the scheme in lower case and trailing slashes
    // gone, so "/korvandel//" gives "/korvandel" and a lone "/" gives "".
    const Case cases[] = {
        {"http://127.0.0.1:8080", true, "http://127.0.0.1:8080", ""},
        {"http://127.0.0.1:8080/", true, "http://127.0.0.1:8080", ""},
        {"HTTPS://board.example:8443/korvandel//", true, "https://board.example:8443", "/korvandel"},
        {"https://[::1]:9/x/y", true, "https://[::1]:9", "/x/y"},
        {"ftp://board.example", false, "", ""},
        {"board.example:8080", false, "", ""},
        {"http://", false, "", ""},
        {"http:///api", false, "", ""},
        {"http://user@board.example/", false, "", ""},
        {"http://board.example/?x=1", false, "", ""},
        {"http://board example/", false, "", ""},
    };
    for (const Case &c : cases)
    {
        BoardAddress address;
        std::string why;
        EXPECT_EQ(ParseBoardAddress(c.url, &address, &why), c.good) << c.url;
        if (c.good)
        {
            EXPECT_EQ(address.origin, c.origin) << c.url;
            EXPECT_EQ(address.path, c.path) << c.url;
        }
        else
        {
            // A refusal must also fill in the reason.
            EXPECT_FALSE(why.empty()) << c.url;
        }
    }
}

TEST(BoardAnswer, ReadsFlatObjectsAndNothingMalformed)
{
    struct Case
    {
        const char *json;
        const char *key;
        bool found;
        const char *value;
    };
    const Case cases[] = {
        {R"({"ticket":"Ab-_9","seed":4294967295,"start_within_seconds":3600})", "seed", true, "4294967295"},
        {R"({"ticket":"Ab-_9","seed":1})", "ticket", true, "Ab-_9"},
        {" { \"error\" : \"a \\\"quoted\\\" \\u00e9 \\n line\" }\n", "error", true,
         "a \"quoted\" \xC3\xA9 \n line"},
        {R"({"rank":2,"score":130})", "score", true, "130"},
        {R"({"started":true})", "started", true, "true"},
        {R"({"a":"x"})", "b", false, ""},
        {R"({"a":{"seed":1},"seed":2})", "seed", false, ""}, // nested: not what a board answers
        {R"(["seed",1])", "seed", false, ""},
        {R"({"seed":)", "seed", false, ""},
        {R"({"seed")", "seed", false, ""},
        {R"({"error":"unterminated)", "error", false, ""},
        {"{\"error\":\"\\u12\"}", "error", false, ""},
        {"{\"error\":\"raw\nline\"}", "error", false, ""},
        {"", "seed", false, ""},
    };
    for (const Case &c : cases)
    {
        std::string value;
        EXPECT_EQ(JsonMember(c.json, c.key, &value), c.found) << c.json;
        if (c.found)
        {
            EXPECT_EQ(value, c.value) << c.json;
        }
    }
}

TEST(BoardAnswer, WholeNumbersTicketsNamesAndLogText)
{
    uint64_t value = 0;
    EXPECT_TRUE(ParseWholeNumber("4294967295", UINT32_MAX, &value));
    EXPECT_EQ(value, 4294967295u);
    // The first is one past the limit given; the last exceeds even 64 bits, so a sum that wrapped
    // around could not pass for a small number.
    for (const char *bad : {"4294967296", "-1", "1.5", "", "1e3", " 1", "99999999999999999999"})
        EXPECT_FALSE(ParseWholeNumber(bad, UINT32_MAX, &value)) << bad;

    EXPECT_TRUE(IsBoardTicket("aZ09_-"));
    EXPECT_TRUE(IsBoardTicket(std::string(64, 'x')));
    // A ticket goes into the request path, as in /api/tickets/<ticket>/start, so a slash or ".."
    // must not get through. The length may be 1 to 64.
    for (const std::string &bad :
         {std::string(), std::string(65, 'x'), std::string("a/b"), std::string("a b"), std::string("..")})
        EXPECT_FALSE(IsBoardTicket(bad)) << bad;

    // Encoding goes byte by byte: Å is C3 85 in UTF-8, hence %C3%85. A space becomes %20, not a
    // plus.
    EXPECT_EQ(QueryEncode("Åda & co/?=#%"), "%C3%85da%20%26%20co%2F%3F%3D%23%25");
    EXPECT_EQ(QueryEncode("a-b.c_d~e"), "a-b.c_d~e");

    // Only the control bytes go; the printable "[31m" after the escape byte stays.
    EXPECT_EQ(LogSafe("red\x1b[31m\nline\r\t"), "red[31mline");
    // The limit counts bytes without the dots: the second é would end at byte 4, so the cut falls
    // back to 2.
    EXPECT_EQ(LogSafe("\xC3\xA9\xC3\xA9", 3), "\xC3\xA9..."); // never half a character
}
