// What a listing's bytes show beyond its entries: text in UTF-8 where the
// BBS shows code page 437, line ends that a DOS reader takes otherwise than
// this host, and names in the name column longer than 8.3.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace mrl {

struct ListingScan {
  // Every byte from 80h on is part of a valid UTF-8 sequence, and there is
  // at least one: the listing was written in UTF-8.
  bool utf8 = false;
  int utf8_first_line = 0;  // 1-based, the first line holding such a sequence
  // Lines that hold a valid UTF-8 sequence and no other byte from 80h on:
  // UTF-8 lines, also among lines in code page 437.
  std::vector<int> utf8_lines;
  // Line feeds that do not follow a carriage return: the host ends a line
  // there, DOS reads on.
  int bare_line_feeds = 0;
  int bare_line_feed_first_line = 0;
  // Entry lines whose first word is no 8.3 name: the run reads only its
  // first 12 characters as the name. A word in double quotes (a long name
  // with blanks, as DESCRIPT.ION writes it) runs to its closing quote.
  struct LongName {
    int line = 0;
    std::string word;  // as it stands, quotes included
    std::string name;  // the file it names: the word without its quotes
  };
  std::vector<LongName> long_names;
};

// Lines as this host reads them (CR LF, CR, bare LF; Ctrl-Z ends the text).
// A line is an entry line when its first character is none of blank,
// control character, ">" and the continuation marker.
ListingScan ScanListing(std::string_view bytes, uint8_t ext_desc_char);

// At most 8 characters, then optionally a dot and at most 3; no second dot.
bool IsEightDotThree(std::string_view name);

}  // namespace mrl
