#pragma once
// The parameter records of the two commands, read from the member `params` of a call's
// argument object.

#include <cstdint>
#include <string>
#include <vector>

#include "util/outcome.h"

namespace zorvane {

struct DownloadFileParams {
  std::string url;
  std::string filename;
};

struct BinaryDownloadParams {
  std::string filename;
  std::vector<std::uint8_t> binary;
};

// Read `params` from the argument object, as an object with both fields as members (others
// ignored) or as an array of exactly the two fields in order. Strict types: strings stay as
// sent; `binary` elements are integers 0 to 255 written without fraction or exponent. A
// failure carries the whole argument error text: "invalid args `params` for command
// `<command>`: <reason>".
//
// The text is parsed in place (it is altered) and streamed: no node is made per value, so
// the bytes of a large file cost one byte each beyond the text.
Outcome<DownloadFileParams> read_download_file_params(std::string& arguments_json);
Outcome<BinaryDownloadParams> read_binary_download_params(std::string& arguments_json);

}  // namespace zorvane
