// The measuring half of bench/downloads: serves a file, fetches one with download_file, or
// reads the arguments of a large download_file_by_binary call; prints one JSON line.
//
//   bench_downloads serve FILE           prints the URL, serves until standard input closes
//   bench_downloads fetch URL FOLDER     download_file into FOLDER
//   bench_downloads parse MIB            reads a call carrying MIB MiB of bytes
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include "../tests/support/local_http_server.h"
#include "core/commands.h"
#include "core/params.h"

namespace {

using Clock = std::chrono::steady_clock;

// VmRSS or VmHWM of this process, in KiB.
long status_kib(const char* field) {
  FILE* file = std::fopen("/proc/self/status", "r");
  char line[256];
  long value = 0;
  while (file && std::fgets(line, sizeof line, file)) {
    if (std::strncmp(line, field, std::strlen(field)) == 0) value = std::atol(line + std::strlen(field) + 1);
  }
  if (file) std::fclose(file);
  return value;
}

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

int serve(const std::string& file) {
  zorvane::testing::LocalHttpServer server;
  server.route("/file.bin", [file](int connection, const auto&) {
    zorvane::testing::LocalHttpServer::respond_file(connection, file);
  });
  std::cout << server.url("/file.bin") << std::endl;
  std::string ignored;
  while (std::getline(std::cin, ignored)) {
  }
  return 0;
}

int fetch(const std::string& url, const std::string& folder) {
  zorvane::DownloadHost host{
      .show_message = [](std::string) {},
      .download_dir = [folder] { return std::optional<std::filesystem::path>(folder); },
      .show_progress = {},
      .show_saved_message = {},
      .saved_download = {},
  };
  long idle_kib = status_kib("VmRSS:");
  auto start = Clock::now();
  auto saved = zorvane::download_file(host, {url, "file.bin"});
  double elapsed = seconds_since(start);
  if (!saved) {
    std::cerr << saved.failure() << "\n";
    return 1;
  }
  std::printf("{\"seconds\": %.4f, \"idle_kib\": %ld, \"peak_kib\": %ld, \"path\": \"%s\"}\n", elapsed, idle_kib,
              status_kib("VmHWM:"), saved.value().c_str());
  return 0;
}

int parse(std::size_t mib) {
  std::size_t count = mib << 20;
  std::string json = R"({"params":{"filename":"big.bin","binary":[)";
  json.reserve(count * 4 + 64);
  std::uint32_t state = 12345;
  for (std::size_t i = 0; i < count; ++i) {
    state = state * 1103515245u + 12345u;
    json += std::to_string((state >> 16) & 255);
    json += ',';
  }
  json.back() = ']';
  json += "}}";
  // The text as the bridge hands it over, touched once; everything after is the reader's.
  long before_kib = status_kib("VmHWM:");
  std::size_t text_bytes = json.size();
  auto start = Clock::now();
  auto params = zorvane::read_binary_download_params(json);
  double elapsed = seconds_since(start);
  if (!params || params.value().binary.size() != count) {
    std::cerr << (params ? "wrong size" : params.failure()) << "\n";
    return 1;
  }
  std::printf("{\"seconds\": %.4f, \"text_bytes\": %zu, \"payload_bytes\": %zu, \"extra_peak_kib\": %ld}\n", elapsed,
              text_bytes, count, status_kib("VmHWM:") - before_kib);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "serve" && argc == 3) return serve(argv[2]);
  if (mode == "fetch" && argc == 4) return fetch(argv[2], argv[3]);
  if (mode == "parse" && argc == 3) return parse(std::strtoull(argv[2], nullptr, 10));
  std::cerr << "usage: bench_downloads serve FILE | fetch URL FOLDER | parse MIB\n";
  return 2;
}
