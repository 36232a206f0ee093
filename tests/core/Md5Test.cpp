/*
 * Compares the MD5 class with known digests, then checks that splitting the input does not change
 * the result. Both tests feed bytes through update() and read the digest once from finish(), using
 * a new Md5 object for each message. The first test covers lengths around a block, and the second
 * covers the buffering between calls.
 */
#include "plans/Md5.h"

#include "PlanFixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace sonavell {
namespace {

std::span<const std::byte> bytesOf(std::string_view text)
{
    return std::as_bytes(std::span(text.data(), text.size()));
}

TEST(Md5, MatchesTheReferenceDigests)
{
    struct Case { std::string text; const char* md5; };
    // Padding takes one byte and the length eight, so 55 + 1 + 8 = 64 fills a block exactly and 56
    // spills into a second one.
    const Case cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
        // Lengths around the padding boundaries: 55 fits the length in one block, 56 does not.
        {std::string(55, 'x'), "04364420e25c512fd958a70738aa8f72"},
        {std::string(56, 'x'), "668a72d5ba17f08e62dabcafad6db14b"},
        {std::string(64, 'x'), "c1bb4f81d892b2d57947682aeb252456"},
    };
    for (const Case& c : cases) {
        Md5 md5;
        md5.update(bytesOf(c.text));
        EXPECT_EQ(test::hex(md5.finish()), c.md5) << c.text.size() << " bytes";
    }
}

TEST(Md5, PiecesGiveTheDigestOfTheWhole)
{
    std::string text;
    for (int i = 0; i < 1000; ++i)
        text.push_back(char(i * 7 + 3));
    Md5 whole;
    whole.update(bytesOf(text));
    const Md5Digest expected = whole.finish();

    // Sizes around 64 leave the internal buffer nearly full, exactly full or overfull. With 63,
    // fifteen pieces make 945 bytes and substr cuts the last to 55.
    for (std::size_t piece : {1u, 3u, 63u, 64u, 65u, 500u}) {
        Md5 md5;
        md5.update({}); // nothing, not even a pointer: an empty list's bytes
        for (std::size_t at = 0; at < text.size(); at += piece)
            md5.update(bytesOf(std::string_view(text).substr(at, piece)));
        EXPECT_EQ(md5.finish(), expected) << "pieces of " << piece;
    }
}

} // namespace
} // namespace sonavell
