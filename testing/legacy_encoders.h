// Encoders of the DOS era's compression methods, most coding literals only:
// enough to make a valid member of each method for the readers' tests.
// Each result is checked in the tests by an independent decoder.
#pragma once

#include <string>
#include <string_view>

namespace mrl {

// PKZIP 1.x Shrink (ZIP method 1): every byte a 9-bit LZW code.
std::string ShrinkLiterals(std::string_view data);

// PKZIP 1.x Implode (ZIP method 6, general purpose flag 4: a literal tree,
// 4 KiB dictionary): three Shannon-Fano trees of equal code lengths, every
// byte a literal.
std::string ImplodeLiterals(std::string_view data);

// LHarc's -lh1- (adaptive Huffman coding, 4 KiB window): literals only.
// At most 30000 bytes, below the point where the tree is rebuilt.
std::string Lh1Literals(std::string_view data);

// LArc's -lz5-: a flag byte before every eight literal bytes.
std::string Lz5Literals(std::string_view data);

// PKZIP 0.9's Reduce (ZIP method 1 + `factor`, factors 1 to 4): back
// references found in the factor's window, then every byte coded by the
// follower set of the byte before it, so both stages are exercised.
std::string ReduceEncode(std::string_view data, int factor);

// LArc's -lzs-: a 1 bit before every literal byte, most significant first.
std::string LzsLiterals(std::string_view data);

}  // namespace mrl
