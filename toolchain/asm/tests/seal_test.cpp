#include <gtest/gtest.h>

#include <string>

#include "mnemox/seal.h"
#include "testing/env.h"

namespace {

using namespace mnemox;

TEST(AsmSeal, CoreMatchesThePublishedVector) {
    // The published SEAL test vector is made with SHA-1 tables; the rounds are the same.
    SealKey key{0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u, 0xC3D2E1F0u};
    Seal s(key, SealTables::Sha1);
    EXPECT_EQ(s.T()[0], 0x92B404E5u);
    EXPECT_EQ(s.T()[5], 0xCD5F176Au);
    EXPECT_EQ(s.S()[0], 0x907C1E3Du);
    EXPECT_EQ(s.R()[0], 0x5021758Du);
    std::vector<uint32_t> y = s.Words(0x013577AF);
    ASSERT_EQ(y.size(), 1024u);
    const uint32_t want[] = {0x37A00595, 0x9B84C49C, 0xA4BE1E05, 0x0673530F,
                             0x5FB097FD, 0xF6A13FBD, 0x6C2CDECD, 0x81FDEE7C};
    for (size_t i = 0; i < 8; ++i) EXPECT_EQ(y[i], want[i]) << i;
}

TEST(AsmSeal, Sha0CompressionKnownAnswer) {
    // SHA-0("abc"): one padded block onto the standard chaining value.
    std::array<uint32_t, 16> block{};
    block[0] = 0x61626380u;
    block[15] = 24;
    auto h = ShaCompress({0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u, 0xC3D2E1F0u}, block);
    EXPECT_EQ(h[0], 0x0164B8A9u);
    EXPECT_EQ(h[1], 0x14CD2A5Eu);
    EXPECT_EQ(h[4], 0xF1EDF880u);
    // SEAL 2.0 tables differ from the SHA-1 ones beyond the first block.
    SealKey key{1, 2, 3, 4, 5};
    EXPECT_NE(Seal(key).T()[5], Seal(key, SealTables::Sha1).T()[5]);
}

TEST(AsmSeal, EncodedIncludesRoundTripUnderTheirKey) {
    std::string plain(5000, '\0');
    for (size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<char>("ABC\n\t 09"[i % 8]);
    SealKey k = BuiltInIncludeKey();
    std::string enc = EncodeInclude(plain, k);
    ASSERT_EQ(enc.size(), plain.size() + 7);
    EXPECT_EQ(enc.substr(0, 7), std::string("varnel\0", 7));
    EXPECT_NE(enc.substr(7, 100), plain.substr(0, 100));
    EXPECT_EQ(DecodeInclude(enc, k), plain);
    EXPECT_FALSE(DecodeInclude("plain text", k));
    SealKey other = k;
    other[0] ^= 1;
    EXPECT_NE(DecodeInclude(enc, other), plain);
}

TEST(AsmSeal, KeyComesFromTheEnvironmentWhenWellFormed) {
    EXPECT_EQ(ParseSealKey("0123456789abcdef0123456789ABCDEF01234567"),
              (SealKey{0x01234567u, 0x89ABCDEFu, 0x01234567u, 0x89ABCDEFu, 0x01234567u}));
    EXPECT_FALSE(ParseSealKey("0123"));
    EXPECT_FALSE(ParseSealKey("g123456789abcdef0123456789ABCDEF01234567"));
    {
        bltest::ScopedEnv e(kEncodedKeyEnv, "00000001000000020000000300000004000000FF");
        EXPECT_EQ(IncludeKey(), (SealKey{1, 2, 3, 4, 0xFF}));
    }
    {
        bltest::ScopedEnv e(kEncodedKeyEnv, "not a key");
        EXPECT_EQ(IncludeKey(), BuiltInIncludeKey());
    }
}

} // namespace
