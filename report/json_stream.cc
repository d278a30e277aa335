/*
 * Builds JSON text piece by piece, with a stack of open levels supplying indents and commas. Each
 * value or container start passes through StartValue, which either continues the line after a key
 * or begins a new item. Begin pushes a level and End pops it, so calls must nest, and Key and the
 * End calls need an open level.
 */
#include "report/json_stream.h"

#include <string>

namespace mrl {
namespace {

std::string Dump(const Json& value) {
  return value.dump(2, ' ', false, Json::error_handler_t::replace);
}

}  // namespace

void JsonStream::Separate() {
  Level& level = levels_.back();
  // The first item at a level gets no comma. With two levels open, a second item is preceded by a
  // comma, a line end and four spaces.
  out_ << (level.count++ == 0 ? "\n" : ",\n") << std::string(2 * levels_.size(), ' ');
}

void JsonStream::StartValue() {
  if (after_key_) {
    after_key_ = false;
  } else if (!levels_.empty()) {
    Separate();
  }
}

void JsonStream::Begin(bool object, char open) {
  StartValue();
  out_ << open;
  levels_.push_back({object, 0});
}

void JsonStream::End(char close) {
  const size_t count = levels_.back().count;
  levels_.pop_back();
  // The level is already popped, so the bracket lines up with its parent. An empty container skips
  // this and closes as {} or [].
  if (count != 0) out_ << "\n" << std::string(2 * levels_.size(), ' ');
  out_ << close;
  if (levels_.empty()) out_ << "\n";
}

void JsonStream::BeginObject() { Begin(true, '{'); }
void JsonStream::EndObject() { End('}'); }
void JsonStream::BeginArray() { Begin(false, '['); }
void JsonStream::EndArray() { End(']'); }

void JsonStream::Key(std::string_view name) {
  Separate();
  out_ << Dump(Json(std::string(name))) << ": ";
  after_key_ = true;
}

void JsonStream::Value(const Json& value) {
  StartValue();
  // The value's own lines, indented to its depth.
  const std::string indent = "\n" + std::string(2 * levels_.size(), ' ');
  // The dump escapes line ends inside strings, so each one found below is layout and can take the
  // extra indent.
  const std::string text = Dump(value);
  size_t from = 0;
  for (size_t end; (end = text.find('\n', from)) != std::string::npos; from = end + 1) {
    out_.write(text.data() + from, static_cast<std::streamsize>(end - from));
    out_ << indent;
  }
  out_.write(text.data() + from, static_cast<std::streamsize>(text.size() - from));
  if (levels_.empty()) out_ << "\n";
}

}  // namespace mrl
