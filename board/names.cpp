// names.cpp: a board name checked and composed with ICU.

#include "names.h"

#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>
#include <unicode/utf8.h>

#include <vector>

namespace
{

// Longer input is refused before ICU sees it: 24 code points are at most 96 bytes, and composing never
// lengthens by more than a few times.
constexpr size_t MAX_GIVEN_BYTES = 256;

// U+FE0E and U+FE0F choose text or emoji style for the character before them: invisible alone, but part of
// names like "I ❤️ it". Every other default-ignorable code point is refused.
bool IsVariationSelectorForStyle(UChar32 c)
{
    return c == 0xFE0E || c == 0xFE0F;
}

const char *Refusal(UChar32 c)
{
    const int8_t type = u_charType(c);
    if (type == U_CONTROL_CHAR)
        return "the name holds a control character";
    if (type == U_UNASSIGNED)
        return "the name holds a character Unicode has not assigned";
    if (type == U_PRIVATE_USE_CHAR || type == U_SURROGATE)
        return "the name holds a private-use character";
    if (type == U_FORMAT_CHAR || type == U_LINE_SEPARATOR || type == U_PARAGRAPH_SEPARATOR)
        return "the name holds an invisible character";
    if (u_hasBinaryProperty(c, UCHAR_DEFAULT_IGNORABLE_CODE_POINT) && !IsVariationSelectorForStyle(c))
        return "the name holds an invisible character";
    if (type == U_SPACE_SEPARATOR && c != ' ')
        return "the name holds a space other than the plain one";
    return nullptr;
}

bool Refuse(std::string *reason, const char *why)
{
    *reason = why;
    return false;
}

} // namespace

bool CheckName(const std::string &given, std::string *name, std::string *reason)
{
    if (given.empty())
        return Refuse(reason, "the name is empty");
    if (given.size() > MAX_GIVEN_BYTES)
        return Refuse(reason, "the name is longer than 24 characters");
    UErrorCode error = U_ZERO_ERROR;
    std::vector<UChar> utf16(given.size() + 1);
    int32_t utf16Length = 0;
    u_strFromUTF8(utf16.data(), (int32_t)utf16.size(), &utf16Length, given.data(), (int32_t)given.size(),
                  &error);
    if (U_FAILURE(error))
        return Refuse(reason, "the name is not valid UTF-8");

    const UNormalizer2 *nfc = unorm2_getNFCInstance(&error);
    std::vector<UChar> composed(utf16.size() * 3 + 16);
    const int32_t composedLength =
        unorm2_normalize(nfc, utf16.data(), utf16Length, composed.data(), (int32_t)composed.size(), &error);
    if (U_FAILURE(error))
        return Refuse(reason, "the name cannot be composed");

    int32_t codePoints = 0;
    UChar32 first = 0;
    UChar32 last = 0;
    for (int32_t i = 0; i < composedLength;)
    {
        UChar32 c;
        U16_NEXT(composed.data(), i, composedLength, c);
        if (const char *refusal = Refusal(c))
            return Refuse(reason, refusal);
        if (codePoints == 0)
            first = c;
        last = c;
        ++codePoints;
    }
    if (codePoints > NAME_MAX_CODE_POINTS)
        return Refuse(reason, "the name is longer than 24 characters");
    if (first == ' ' || last == ' ')
        return Refuse(reason, "the name begins or ends with a space");

    std::vector<char> utf8((size_t)composedLength * 4 + 1);
    int32_t utf8Length = 0;
    u_strToUTF8(utf8.data(), (int32_t)utf8.size(), &utf8Length, composed.data(), composedLength, &error);
    if (U_FAILURE(error))
        return Refuse(reason, "the name cannot be composed");
    name->assign(utf8.data(), (size_t)utf8Length);
    return true;
}
