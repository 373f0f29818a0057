// Reading `params` of the two commands from the argument object, with the exact error texts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/params.h"

namespace zorvane {
namespace {

// Every failure text starts with one of these prefixes, which names the command. The rows compare
// whole strings, so any change in wording breaks them.
const std::string file_prefix = "invalid args `params` for command `download_file`: ";
const std::string binary_prefix = "invalid args `params` for command `download_file_by_binary`: ";

// Thin wrappers that let a row pick its reader with one flag.
Outcome<DownloadFileParams> read_file(std::string json) {
  return read_download_file_params(json);
}
Outcome<BinaryDownloadParams> read_binary(std::string json) {
  return read_binary_download_params(json);
}

// params may be an object with url and filename in any order, or an array of exactly two elements,
// url first. Other top-level keys and unknown keys inside params, however deeply nested, are
// ignored. White space between tokens is allowed. The url is kept verbatim, space and fragment
// included.
TEST(DownloadFileParams, ObjectAndArrayFormsReadAlike) {
  for (
      const char* json : {
          R"({"params":{"url":"http://h/a b?x=1#f","filename":" a.pdf "}})",
          R"({"params":["http://h/a b?x=1#f"," a.pdf "]})",
          R"({"other":[1,{"x":null}],"params":{"extra":{"deep":[1,2]},"filename":" a.pdf ","url":"http://h/a b?x=1#f"},"more":true})",
          " \n{ \"params\" : { \"url\" : \"http://h/a b?x=1#f\" , \"filename\" : \" a.pdf \" } } \n",
      }) {
    auto params = read_file(json);
    ASSERT_TRUE(params) << json << ": " << params.failure();
    EXPECT_EQ(params.value().url, "http://h/a b?x=1#f");
    EXPECT_EQ(params.value().filename, " a.pdf ");  // taken as it is: no trimming
  }
  auto escaped = read_file(R"({"params":{"url":"http:\/\/h\/\u00e9","filename":"\ud83d\ude00.txt"}})");
  ASSERT_TRUE(escaped);
  EXPECT_EQ(escaped.value().url, "http://h/é");
  EXPECT_EQ(escaped.value().filename, "😀.txt");
}

// Builds an array of all 256 byte values in descending order, so each value from 0 to 255 and the
// element order are both checked.
TEST(BinaryDownloadParams, BytesReadExactly) {
  std::string json = R"({"params":{"filename":"all.bin","binary":[)";
  // No comma follows the last element, so the array stays valid JSON.
  for (int i = 0; i < 256; ++i) json += std::to_string(255 - i) + (i < 255 ? "," : "");
  json += "]}}";
  auto params = read_binary(json);
  ASSERT_TRUE(params) << params.failure();
  ASSERT_EQ(params.value().binary.size(), 256u);
  for (int i = 0; i < 256; ++i) EXPECT_EQ(params.value().binary[i], 255 - i);

  // In the array form the filename comes first and the bytes second. An empty byte array is
  // accepted and gives no bytes.
  auto array_form = read_binary(R"({"params":["e.bin",[]]})");
  ASSERT_TRUE(array_form) << array_form.failure();
  EXPECT_EQ(array_form.value().filename, "e.bin");
  EXPECT_TRUE(array_form.value().binary.empty());

  // Every way the elements can be written, around the usual "1,2,3" form.
  const std::vector<std::pair<std::string, std::vector<std::uint8_t>>> forms = {
      {"[0]", {0}},
      {"[0,0,10,100,255]", {0, 0, 10, 100, 255}},
      {"[7,8, 9 ,10\n]", {7, 8, 9, 10}},
      {"[ 1,2]", {1, 2}},
      {"[1,2,-0]", {1, 2, 0}},
  };
  for (const auto& [array, expected] : forms) {
    auto read = read_binary(R"({"params":{"filename":"f","binary":)" + array + "}}");
    ASSERT_TRUE(read) << array << ": " << read.failure();
    EXPECT_EQ(read.value().binary, expected) << array;
  }

  // Key order does not matter: binary may come before filename.
  auto spaced = read_binary("{\"params\":{\"binary\":[ 0 ,\n1\t, 255 ],\"filename\":\"s\"}}");
  ASSERT_TRUE(spaced);
  EXPECT_EQ(spaced.value().binary, (std::vector<std::uint8_t>{0, 1, 255}));
}

// Each row names the reader, the input and the reason expected after the prefix. Wrong types
// report the JSON kind and value found. Duplicate keys are refused. The array form must have
// exactly two elements. A top-level array fails before params is looked up. For bytes, an integer
// outside 0..255 is an "invalid value". Any number with a fraction or exponent, even 1.0 or 1e2,
// is a "floating point". So is an integer past the unsigned 64-bit range. The first bad element
// ends the reading.
TEST(CommandParams, ErrorTexts) {
  struct Case {
    bool binary;
    std::string json;
    std::string reason;
  };
  const std::vector<Case> cases = {
      {false, "{}", "command download_file missing required key params"},
      {true, R"({"param":1})", "command download_file_by_binary missing required key params"},
      {false, R"({"params":{"url":5,"filename":"a"}})", "invalid type for `url`: integer `5`, expected a string"},
      {false, R"({"params":{"url":"u"}})", "missing field `filename`"},
      {false, R"({"params":{"filename":"f"}})", "missing field `url`"},
      {false, R"({"params":{"url":null,"filename":"f"}})", "invalid type for `url`: null, expected a string"},
      {false, R"({"params":{"url":"u","filename":["f"]}})", "invalid type for `filename`: sequence, expected a string"},
      {false, R"({"params":{"url":"u","filename":true}})",
       "invalid type for `filename`: boolean `true`, expected a string"},
      {false, R"({"params":{"url":"u","url":"v","filename":"f"}})", "duplicate field `url`"},
      {false, R"({"params":"x"})", "invalid type: string \"x\", expected an object or an array of 2 elements"},
      {false, R"({"params":null})", "invalid type: null, expected an object or an array of 2 elements"},
      {false, R"({"params":[]})", "invalid length 0, expected an array of 2 elements"},
      {false, R"({"params":["u"]})", "invalid length 1, expected an array of 2 elements"},
      {false, R"({"params":["u","f","x"]})", "invalid length 3, expected an array of 2 elements"},
      {false, R"({"params":[1,"f"]})", "invalid type for `url`: integer `1`, expected a string"},
      {false, R"([{"params":{}}])", "invalid type: sequence, expected an object"},
      {false, R"({"params":{"url":"u","filename":"f"}} x)",
       "invalid JSON at byte 38: The document root must not be followed by other values."},
      {false, R"({"params":{"url":"u","filename":"f"})",
       "invalid JSON at byte 36: Missing a comma or '}' after an object member."},
      {true, R"({"params":{"filename":"f","binary":[1,256]}})",
       "invalid value: integer `256`, expected a byte (an integer from 0 to 255)"},
      {true, R"({"params":{"filename":"f","binary":[-1]}})",
       "invalid value: integer `-1`, expected a byte (an integer from 0 to 255)"},
      {true, R"({"params":{"filename":"f","binary":[1.5]}})",
       "invalid type: floating point `1.5`, expected a byte (an integer from 0 to 255)"},
      {true, R"({"params":{"filename":"f","binary":[1e2]}})",
       "invalid type: floating point `1e2`, expected a byte (an integer from 0 to 255)"},
      {true, R"({"params":{"filename":"f","binary":[1.0]}})",
       "invalid type: floating point `1.0`, expected a byte (an integer from 0 to 255)"},
      {true, R"({"params":{"filename":"f","binary":[18446744073709551616]}})",
       "invalid type: floating point `18446744073709551616`, expected a byte (an integer from 0 to 255)"},
      {true, R"({"params":{"filename":"f","binary":[99999999999]}})",
       "invalid value: integer `99999999999`, expected a byte (an integer from 0 to 255)"},
      {true, R"({"params":{"filename":"f","binary":["1"]}})",
       "invalid type: string \"1\", expected a byte (an integer from 0 to 255)"},
      {true, R"({"params":{"filename":"f","binary":[[1]]}})",
       "invalid type: sequence, expected a byte (an integer from 0 to 255)"},
      {true, R"({"params":{"filename":"f","binary":"AQI="}})",
       "invalid type for `binary`: string \"AQI=\", expected an array of bytes"},
      {true, R"({"params":{"filename":"f"}})", "missing field `binary`"},
      {true, R"({"params":[[1],"f"]})", "invalid type for `filename`: sequence, expected a string"},
      {true, R"({"params":{"filename":"f","binary":[1,2,256,3]}})",
       "invalid value: integer `256`, expected a byte (an integer from 0 to 255)"},
      {true, R"({"params":{"filename":"f","binary":[1,2,1000,3]}})",
       "invalid value: integer `1000`, expected a byte (an integer from 0 to 255)"},
      {true, R"({"params":{"filename":"f","binary":[1,2,-1,3]}})",
       "invalid value: integer `-1`, expected a byte (an integer from 0 to 255)"},
      {true, R"({"params":{"filename":"f","binary":[1,2,2.5,3]}})",
       "invalid type: floating point `2.5`, expected a byte (an integer from 0 to 255)"},
      {true, R"({"params":{"filename":"f","binary":[1,2,3e0]}})",
       "invalid type: floating point `3e0`, expected a byte (an integer from 0 to 255)"},
      {true, R"({"params":{"filename":"f","binary":[1,2,]}})", "invalid JSON at byte 40: Invalid value."},
      {true, R"({"params":{"filename":"f","binary":[1,2,,3]}})", "invalid JSON at byte 40: Invalid value."},
      {true, R"({"params":{"filename":"f","binary":[1,02]}})",
       "invalid JSON at byte 39: Missing a comma or ']' after an array element."},
      {true, R"({"params":{"filename":"f","binary":[1,2)",
       "invalid JSON at byte 39: Missing a comma or ']' after an array element."},
      {true, R"({"params":{"filename":"f","binary":[01]}})",
       "invalid JSON at byte 37: Missing a comma or ']' after an array element."},
  };
  // Every row is expected to fail, so failure() is compared directly.
  for (const auto& c : cases) {
    std::string text = c.binary ? read_binary(c.json).failure() : read_file(c.json).failure();
    EXPECT_EQ(text, (c.binary ? binary_prefix : file_prefix) + c.reason) << c.json;
  }
}

// 100000 nested arrays under a key the reader would otherwise ignore still end in a fixed depth
// message.
TEST(CommandParams, HostileInputGivesAClearError) {
  std::string deep =
      R"({"params":{"url":"u","filename":"f"},"x":)" + std::string(100000, '[') + std::string(100000, ']') + "}";
  EXPECT_EQ(read_file(deep).failure(), file_prefix + "recursion limit exceeded");

  // A NUL after a complete document is reported at its own offset, 37. The input's length comes
  // from the string, not from a terminator.
  std::string nul = R"({"params":{"url":"u","filename":"f"}})";
  nul += std::string("\0garbage", 8);
  EXPECT_EQ(read_file(nul).failure(), file_prefix + "invalid JSON at byte 37: a NUL character");

  // A byte that cannot start a UTF-8 sequence inside a string is an encoding error at its offset,
  // 18.
  EXPECT_EQ(read_file("{\"params\":{\"url\":\"\xff\",\"filename\":\"f\"}}").failure(),
            file_prefix + "invalid JSON at byte 18: Invalid encoding in string.");

  // Surrogate escapes make UTF-8 only in pairs; NUL is a character like any other.
  const std::string unpaired = "invalid JSON: The surrogate pair in string is invalid.";
  // A lone low surrogate gives a message without a byte offset, both in a key value and as the
  // first array element. A high surrogate followed by ordinary text is reported at offset 33.
  EXPECT_EQ(read_file(R"({"params":{"url":"u","filename":"\ude00.txt"}})").failure(), file_prefix + unpaired);
  EXPECT_EQ(read_binary(R"({"params":["\udfff",[]]})").failure(), binary_prefix + unpaired);
  EXPECT_EQ(read_file(R"({"params":{"url":"u","filename":"\ud83d.txt"}})").failure(),
            file_prefix + "invalid JSON at byte 33: The surrogate pair in string is invalid.");
  auto escaped_nul = read_file(R"({"params":{"url":"u","filename":"a\u0000b"}})");
  ASSERT_TRUE(escaped_nul) << escaped_nul.failure();
  EXPECT_EQ(escaped_nul.value().filename, std::string("a\0b", 3));
}

TEST(CommandParams, TextEndingInsideAUtf8SequenceIsReadWithinItsBuffer) {
  // Each text is copied into a buffer of its exact size, so a read beyond it shows under
  // AddressSanitizer. Lead bytes of two-, three- and four-byte sequences, cut after each byte.
  for (std::string cut : {"\xc3", "\xe2", "\xe2\x80", "\xf0", "\xf0\x9f", "\xf0\x9f\x98"}) {
    // The text ends right after the cut sequence. Offset 18 is the zero-based position of its
    // first byte, just after the opening quote of url. The other two texts place the cut in the
    // first array element and in a key after complete members.
    std::string file_text = R"({"params":{"url":")" + cut;
    EXPECT_EQ(read_file(file_text).failure(), file_prefix + "invalid JSON at byte 18: Invalid encoding in string.");
    std::string binary_text = R"({"params":[")" + cut;
    EXPECT_EQ(read_binary(binary_text).failure(),
              binary_prefix + "invalid JSON at byte 12: Invalid encoding in string.");
    std::string key_text = R"({"params":{"filename":"f","binary":[1],")" + cut;
    EXPECT_EQ(read_binary(key_text).failure(), binary_prefix + "invalid JSON at byte 40: Invalid encoding in string.");
  }
}

}  // namespace
}  // namespace zorvane
