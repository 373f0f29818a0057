#pragma once
// A chunked HTTP/1.1 body read from the connection's own bytes.
//
// libsoup 3.2 takes a chunked body whose connection ends between two chunks (no last,
// zero-length chunk) as complete, with no sign of it in the stream, the message or its
// metrics; only a cut inside a chunk is an error. Downloads therefore read the framing of a
// chunked body themselves, from the connection's stream beneath the client's decoder. This
// goes once the client reports that cut as an error.

#include <gio/gio.h>

#include <cstdint>
#include <span>
#include <string>

#include "core/http_get.h"
#include "util/outcome.h"

namespace zorvane {

// Where a chunked body's reader stands.
struct ChunkedBody {
  enum class Stage { size, data, data_end, trailer, done };
  Stage stage = Stage::size;
  std::uint64_t left = 0;  // of the current chunk's data
  std::string line;        // a size or trailer line so far
};

// Reads the next `bytes` of the connection, handing each piece of the body's data to `data`.
// Fails on framing that is not chunked encoding (a bad size, a chunk not followed by its line
// end, a line longer than 8 KiB) or when `data` fails. Bytes after the end of the body (see
// chunked_complete) are left alone.
Outcome<> read_chunked(ChunkedBody& body, std::span<const std::uint8_t> bytes, const BodySink& data);

// Whether the last chunk and the trailer section have been read.
inline bool chunked_complete(const ChunkedBody& body) {
  return body.stage == ChunkedBody::Stage::done;
}

// The connection's stream beneath the client's chunked decoder in the body stream `body` that
// libsoup 3.2 hands out, positioned at the start of the body; null when the body's streams
// are not laid out as that version lays them out. Owned by `body`.
GInputStream* stream_beneath_chunk_decoder(GInputStream* body);

}  // namespace zorvane
