// A JSON document written out as it is made, member by member, in exactly
// the text JsonText gives for the whole document (two-space indent, members
// in the order written, a final line end): for documents too large to hold
// in memory, such as every entry of a BBS.
#pragma once

#include <cstddef>
#include <ostream>
#include <string_view>
#include <vector>

#include "report/report_json.h"

namespace mrl {

class JsonStream {
 public:
  explicit JsonStream(std::ostream& out) : out_(out) {}

  // An object or an array as the next value (the document itself, an
  // array's element or a member's value), closed by its End call; the
  // document's last End writes the final line end.
  void BeginObject();
  void EndObject();
  void BeginArray();
  void EndArray();
  // Inside an object: the name of the member whose value comes next.
  void Key(std::string_view name);
  // A whole value as the next value.
  void Value(const Json& value);
  void Member(std::string_view name, const Json& value) {
    Key(name);
    Value(value);
  }

 private:
  struct Level {
    bool object;
    size_t count;
  };
  // The separator and the indent before the next value or member.
  void Separate();
  void StartValue();
  void Begin(bool object, char open);
  void End(char close);

  std::ostream& out_;
  std::vector<Level> levels_;
  bool after_key_ = false;
};

}  // namespace mrl
