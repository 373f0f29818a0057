// Reading a chunked body's framing from the connection's bytes, whole and a byte at a time.
#include <gtest/gtest.h>

#include <string>

#include "core/chunked_body.h"

namespace zorvane {
namespace {

// One run's result: the first failure or success, whether chunked_complete held after the last
// piece, and all data the sink received.
struct Read {
  Outcome<> outcome;
  bool complete = false;
  std::string data;
};

// Feeds the wire in pieces of step bytes into one ChunkedBody that keeps its state between calls,
// the last piece shorter, and stops after the first failure; e.g. 15 bytes by 7 go as 7, 7 and 1.
Read read_all(const std::string& wire, std::size_t step) {
  ChunkedBody body;
  Read read;
  // Appends and always succeeds, so any failure comes from the framing.
  BodySink sink = [&](std::span<const std::uint8_t> piece) {
    read.data.append(reinterpret_cast<const char*>(piece.data()), piece.size());
    return Outcome<>{};
  };
  std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(wire.data()), wire.size());
  for (std::size_t at = 0; at < bytes.size() && read.outcome; at += step) {
    read.outcome = read_chunked(body, bytes.subspan(at, std::min(step, bytes.size() - at)), sink);
  }
  read.complete = chunked_complete(body);
  return read;
}

TEST(ChunkedBody, ReadsTheDataAndKnowsWhereTheBodyEnds) {
  struct Case {
    std::string wire;
    std::string data;
    bool complete;
  };
  // 70000 is hex 11170, the size line used below.
  const std::string big(70000, 'z');
  for (const auto& c : {
           // Sizes are hex in either case; a ';' extension or a space after the size is skipped,
           // trailers are dropped, and a bare LF ends a line as CRLF does. A cut body is no
           // failure, only incomplete, and keeps the data read so far.
           Case{"3\r\nabc\r\n0\r\n\r\n", "abc", true},
           Case{"0\r\n\r\n", "", true},
           Case{"3\r\nabc\r\n4\r\ndefg\r\n0\r\n\r\n", "abcdefg", true},
           Case{"A;name=value\r\n0123456789\r\n0\r\n\r\n", "0123456789", true},        // extension, upper case
           Case{"3 \r\nabc\r\n0\r\nExpires: never\r\nX-Sum: 1\r\n\r\n", "abc", true},  // trailers
           Case{"3\nabc\n0\n\n", "abc", true},                                         // bare line feeds
           Case{"11170\r\n" + big + "\r\n0\r\n\r\n", big, true},
           Case{"3\r\nabc\r\n0\r\n\r\nHTTP/1.1 200 OK\r\n", "abc", true},  // what follows is not read
           // Cut: between two chunks, before a chunk's line end, inside a chunk, inside the last
           // chunk or the trailers, and before anything.
           Case{"3\r\nabc\r\n", "abc", false},
           Case{"3\r\nabc", "abc", false},
           Case{"6\r\nabc", "abc", false},
           Case{"3\r\nabc\r\n0\r\n", "abc", false},
           Case{"3\r\nabc\r\n0\r\nExpires: never\r\n", "abc", false},
           Case{"", "", false},
       }) {
    // Whole at once (one past the size, so a single piece), a byte at a time, and seven at a time,
    // so framing split across pieces must give the same result.
    for (std::size_t step : {c.wire.size() + 1, std::size_t{1}, std::size_t{7}}) {
      auto read = read_all(c.wire, step);
      ASSERT_TRUE(read.outcome) << c.wire.substr(0, 40) << ": " << read.outcome.failure();
      EXPECT_EQ(read.data, c.data) << c.wire.substr(0, 40) << " by " << step;
      EXPECT_EQ(read.complete, c.complete) << c.wire.substr(0, 40) << " by " << step;
    }
  }
}

TEST(ChunkedBody, BadFramingFails) {
  struct Case {
    std::string wire;
    std::string failure;
  };
  for (const auto& c : {
           Case{"x\r\nabc\r\n0\r\n\r\n", "bad chunked body: bad chunk size"},
           Case{"\r\n", "bad chunked body: bad chunk size"},
           Case{"-3\r\nabc\r\n0\r\n\r\n", "bad chunked body: bad chunk size"},
           Case{"3x\r\nabc\r\n0\r\n\r\n", "bad chunked body: bad chunk size"},
           Case{"10000000000000000\r\n", "bad chunked body: chunk size too large"},
           Case{"2\r\nabc\r\n0\r\n\r\n", "bad chunked body: a chunk is longer than its size"},
           Case{std::string(9000, '1'), "bad chunked body: line too long"},
           Case{"0\r\n" + std::string(9000, 't'), "bad chunked body: line too long"},
       }) {
    for (std::size_t step : {c.wire.size(), std::size_t{1}}) {
      auto read = read_all(c.wire, step);
      ASSERT_FALSE(read.outcome) << c.wire.substr(0, 40);
      EXPECT_EQ(read.outcome.failure(), c.failure) << c.wire.substr(0, 40) << " by " << step;
      // A failed body is never complete.
      EXPECT_FALSE(read.complete);
    }
  }
}

TEST(ChunkedBody, AFailingSinkStopsTheRead) {
  ChunkedBody body;
  const std::string wire = "3\r\nabc\r\n0\r\n\r\n";
  auto outcome = read_chunked(body, {reinterpret_cast<const std::uint8_t*>(wire.data()), wire.size()},
                              [](auto) { return Outcome<>{Failure{"disk full"}}; });
  ASSERT_FALSE(outcome);
  EXPECT_EQ(outcome.failure(), "disk full");
  EXPECT_FALSE(chunked_complete(body));
}

}  // namespace
}  // namespace zorvane
