/*
 * Checks sha384 against fixed digests, rendered as lowercase hex by testing::hex, for the
 * standard's example messages and for runs of 'x' placed around the block and padding edges.
 */
#include "store/sha384.h"
#include "store/hex_text.h"

#include <gtest/gtest.h>

#include <string>

namespace quillet {
namespace {

using testing::hex;

// The standard's own examples, and lengths on each side of where the padding needs a second
// block; the digests are those of an independent implementation.
TEST(Sha384, MatchesTheKnownDigests) {
  // SHA-384 works on 128-byte blocks, and its padding adds one 0x80 byte and a 16-byte length. So
  // 111 bytes still fit one block (111 + 1 + 16 = 128), while 112 spill into a second. 239 and 240
  // sit at the same edge of the second block (239 + 17 = 256), and 127, 128 and 129 straddle the
  // end of the first block.
  const struct {
    std::string input;
    const char* digest;
  } cases[] = {
      {"",
       "38b060a751ac96384cd9327eb1b1e36a21fdb71114be07434c0cc7bf63f6e1da274edebfe76f65fbd51ad2f1489"
       "8b95b"},
      {"abc",
       "cb00753f45a35e8bb5a03d699ac65007272c32ab0eded1631a8b605a43ff5bed8086072ba1e7cc2358baeca134c"
       "825a7"},
      {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmn"
       "o"
       "pqrsmnopqrstnopqrstu",
       "09330c33f71147e83d192fc782cd1b4753111b173b3b05d22fa08086e3b0f712fcc7c71a557e2db966c3e9fa917"
       "46039"},
      {std::string(111, 'x'),
       "dfec6588f894c2b089119e1884a23941e5aa69ed38702839cf7352ac6d155d315693bb5d26b7468d8b69ecf4631"
       "ef419"},
      {std::string(112, 'x'),
       "d8489693bc428374931aedf508740398d9d4a92887116fecb2fcdd91c68b9db329fc4a474e05e78c3eb34e649a6"
       "b5c77"},
      {std::string(127, 'x'),
       "7f90015607d4c124f9b89bea8aa5b246ebfc792cda7ddf8bd6dcf69f9ff8bbdccbcbb32cebaa0b03fc93f10b61b"
       "de2a5"},
      {std::string(128, 'x'),
       "e660584956c8b1df44c92acb7c8eccfe0dca5255627c9fb44637c15363b772e5709edcf35b07bf43531951ab2fd"
       "51130"},
      {std::string(129, 'x'),
       "550bbedde5970254cd884182ac59cb3d4269183d168a44c93bb7373880269fb3729d74fe39a372a9972f6abfa8f"
       "77f50"},
      {std::string(239, 'x'),
       "831b8db491e9f1ce281f814dbfaa770446f3d2286b51395f14ea02cb34222dd94f6d5003d359ca575c55064a7bf"
       "8b1d7"},
      {std::string(240, 'x'),
       "2c12b66c79b060be97e4949a0529db684f46d7949866f6d1096a22e621c60a9c1fbc1959d69dcfb08e88d869037"
       "eb048"},
      {std::string(1000, 'x'),
       "f096805600f4ca46f56b08074af11e7ec1da65cc3a66457c11ae0724d0c2e3912428dbc43d4ebc1cd0d78861"
       "09b07580"},
  };
  // The length is printed on failure because the inputs are runs of x that would be hard to tell
  // apart in the message.
  for (const auto& c : cases) {
    EXPECT_EQ(hex(sha384(c.input)), c.digest) << c.input.size() << " bytes";
  }
}

}  // namespace
}  // namespace quillet
