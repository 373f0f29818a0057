// The two download commands and their dispatch, against a real HTTP server on 127.0.0.1 and
// real files in a temporary Downloads folder.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../support/local_http_server.h"
#include "../support/temp_folder.h"
#include "core/commands.h"
#include "core/saved_downloads.h"
#include "core/unnamed_file.h"

namespace zorvane {
namespace {

namespace fs = std::filesystem;
using testing::LocalHttpServer;

// These are the exact toast texts the commands send through show_message. The tests compare whole
// sequences of them, so a change in wording must be made here as well.
const std::string start = "Start downloading~";
const std::string success = "Download successful, saved to download directory~";
const std::string failure = "Download failed, please check your network connection~";

std::string read_file(const fs::path& path) {
  return testing::read_all(path);
}

// Each test gets a fresh temporary home with an empty Downloads folder, a host that records every
// message and reports that folder, and a local HTTP server.
class DownloadCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    // Fixes the language variable so the texts compared below do not vary with the environment the
    // tests run in.
    setenv("LANG", "C", 1);
    downloads = home / "Downloads";
    fs::create_directory(downloads);
    // Messages can arrive from several download threads at once, as in the simultaneous tests, so
    // each push takes the mutex.
    host.show_message = [this](std::string message) {
      std::lock_guard lock(mutex);
      toasts.push_back(std::move(message));
    };
    // The folder is reported whether or not it exists. The failure tests delete it to see the
    // command's own error.
    host.download_dir = [this] { return std::optional<fs::path>(downloads); };
  }

  // Every entry of the Downloads folder, hidden ones included, sorted.
  std::vector<std::string> entries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(downloads)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  std::vector<std::string> recorded_toasts() {
    std::lock_guard lock(mutex);
    return toasts;
  }

  // Runs download_file with a URL and a requested file name, returning the saved path or the
  // failure text.
  Outcome<fs::path> fetch(const std::string& url, const std::string& filename) {
    return download_file(host, DownloadFileParams{url, filename});
  }

  testing::TempFolder folder;
  // home binds to folder.path, so folder must stay declared before it.
  const fs::path& home = folder.path;
  fs::path downloads;
  DownloadHost host;
  // Guards toasts. The tests call toasts.clear() directly only while no download is running.
  std::mutex mutex;
  std::vector<std::string> toasts;
  // Declared last, so it is destroyed first, while the host and the recorded toasts it may still
  // feed are alive.
  LocalHttpServer server;
};

// What the responder received. done tells a settled call apart from one that was never answered.
struct Settled {
  bool done = false;
  bool resolved = false;
  std::string payload;
};

// The Responder writes into settled by reference, so settled must outlive the call. Each settle
// replaces what an earlier one stored.
shell::CommandCall call_of(std::string name, std::string arguments, Settled& settled) {
  return shell::CommandCall{std::move(name), std::move(arguments),
                            shell::Responder([&settled](bool resolved, std::string payload) {
                              settled = Settled{true, resolved, std::move(payload)};
                            })};
}

TEST_F(DownloadCommands, TheBodyIsSavedUnderTheRequestedNameWithClientDefaults) {
  server.route("/files/1", [](int c, const auto&) {
    LocalHttpServer::respond(c, 200, "<h1>report</h1>", "Content-Disposition: attachment; filename=\"other.txt\"\r\n");
  });
  auto saved = fetch(server.url("/files/1"), "dir/report.pdf");
  ASSERT_TRUE(saved) << saved.failure();
  EXPECT_EQ(saved.value(), downloads / "report.pdf");
  EXPECT_EQ(read_file(downloads / "report.pdf"), "<h1>report</h1>");
  EXPECT_EQ(entries(), std::vector<std::string>{"report.pdf"});
  EXPECT_EQ(recorded_toasts(), (std::vector<std::string>{start, success}));

  struct stat status {};
  // A umask can be read only by setting one, so 022 is set and the old value is restored at once.
  // With a mask of 022, the expected mode is 0644.
  mode_t mask = umask(022);
  umask(mask);
  ASSERT_EQ(stat(saved.value().c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0666 & ~mask);

  auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "GET");
  // Searching for "\r\nAccept" anchors the match at the start of a header line, so another
  // header's name cannot match by accident.
  EXPECT_NE(requests[0].head.find("\r\nAccept: */*"), std::string::npos) << requests[0].head;
  for (const char* absent : {"User-Agent", "Cookie", "Accept-Encoding", "Referer"}) {
    EXPECT_EQ(requests[0].head.find(absent), std::string::npos) << requests[0].head;
  }
}

TEST_F(DownloadCommands, EmptyBodyGivesAnEmptyFile) {
  server.route("/nothing", [](int c, const auto&) {
    // A 204 with neither a body nor a Content-Length still counts as success and gives an empty
    // file.
    LocalHttpServer::send_all(c, "HTTP/1.1 204 No Content\r\nConnection: close\r\n\r\n");
  });
  auto saved = fetch(server.url("/nothing"), "empty.txt");
  ASSERT_TRUE(saved) << saved.failure();
  EXPECT_EQ(fs::file_size(downloads / "empty.txt"), 0u);
  EXPECT_EQ(recorded_toasts(), (std::vector<std::string>{start, success}));
}

TEST_F(DownloadCommands, TenRedirectsAreFollowedAndTheEleventhFails) {
  // Each /hop/n redirects to /hop/n-1, and /hop/0 answers. /hop/10 therefore takes ten redirects,
  // and /hop/11 would need eleven.
  for (int hop = 0; hop <= 11; ++hop) {
    server.route("/hop/" + std::to_string(hop), [this, hop](int c, const auto&) {
      if (hop == 0) return LocalHttpServer::respond(c, 200, "arrived");
      LocalHttpServer::respond(c, 302, "", "Location: " + server.url("/hop/" + std::to_string(hop - 1)) + "\r\n");
    });
  }
  ASSERT_TRUE(fetch(server.url("/hop/10"), "ten.txt"));
  EXPECT_EQ(read_file(downloads / "ten.txt"), "arrived");

  auto eleven = fetch(server.url("/hop/11"), "eleven.txt");
  ASSERT_FALSE(eleven);
  EXPECT_NE(eleven.failure().find("redirect"), std::string::npos) << eleven.failure();
  // The failed download leaves no eleven.txt behind.
  EXPECT_EQ(entries(), std::vector<std::string>{"ten.txt"});
  EXPECT_EQ(recorded_toasts(), (std::vector<std::string>{start, success, start, failure}));
}

TEST_F(DownloadCommands, OnlyHttpAndHttpsEvenOnRedirects) {
  // These four are refused before any connection: ftp, file, an address without a scheme, and the
  // empty string.
  for (const std::string& url :
       {"ftp://127.0.0.1:" + std::to_string(server.port()) + "/x.txt", std::string("file:///etc/hostname"),
        "127.0.0.1:" + std::to_string(server.port()) + "/x.txt", std::string("")}) {
    auto outcome = fetch(url, "x.txt");
    EXPECT_FALSE(outcome) << url;
  }
  EXPECT_TRUE(server.requests().empty());

  server.route("/to-file",
               [](int c, const auto&) { LocalHttpServer::respond(c, 302, "", "Location: file:///etc/hostname\r\n"); });
  EXPECT_FALSE(fetch(server.url("/to-file"), "x.txt"));
  // The one request is to /to-file: the redirect to file: is refused without being followed.
  EXPECT_EQ(server.requests().size(), 1u);
  EXPECT_TRUE(entries().empty());
  auto shown = recorded_toasts();
  // Five failed downloads each show start and then failure, making 10 toasts. Even refusals made
  // before any traffic show a start toast.
  ASSERT_EQ(shown.size(), 10u);
  for (std::size_t i = 0; i < shown.size(); i += 2) {
    EXPECT_EQ(shown[i], start);
    EXPECT_EQ(shown[i + 1], failure);
  }
}

TEST_F(DownloadCommands, SimultaneousDownloadsOfOneNameGiveDistinctCompleteFiles) {
  std::string body(100000, 'b');
  // Every 7th byte is a letter, so a file that was truncated or mixed with another download would
  // differ from body.
  for (std::size_t i = 0; i < body.size(); i += 7) body[i] = static_cast<char>('a' + i % 26);
  server.route("/report.pdf", [&body](int c, const auto&) { LocalHttpServer::respond(c, 200, body); });
  // The user's own file holds the plain name, so all 50 downloads must take numbered names.
  std::ofstream(downloads / "report.pdf") << "the user's own file";

  constexpr int count = 50;
  // Each entry is preset to a failure, so a thread that never assigned would fail the check. Each
  // thread writes only its own index.
  std::vector<Outcome<fs::path>> outcomes(count, Failure{"not run"});
  std::vector<std::thread> threads;
  for (int i = 0; i < count; ++i) {
    threads.emplace_back([&, i] { outcomes[i] = fetch(server.url("/report.pdf"), "report.pdf"); });
  }
  for (auto& thread : threads) thread.join();

  std::vector<std::string> expected = {"report.pdf"};
  // Numbering runs from report-1 to report-50 with no gaps or repeats, even though the downloads
  // race.
  for (int i = 1; i <= count; ++i) expected.push_back("report-" + std::to_string(i) + ".pdf");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(entries(), expected);
  EXPECT_EQ(read_file(downloads / "report.pdf"), "the user's own file");
  for (const auto& outcome : outcomes) {
    ASSERT_TRUE(outcome) << outcome.failure();
    EXPECT_EQ(read_file(outcome.value()), body);
  }
  EXPECT_EQ(recorded_toasts().size(), 2u * count);
}

TEST_F(DownloadCommands, AHangingServerHoldsUpNothing) {
  // /hang holds its connection open until the server stops. The quick download must finish in the
  // meantime.
  server.route("/hang", [this](int, const auto&) { server.wait_until_stopped(); });
  server.route("/quick", [](int c, const auto&) { LocalHttpServer::respond(c, 200, "quick"); });
  Outcome<fs::path> hanging = Failure{"not run"};
  std::thread slow([&] { hanging = fetch(server.url("/hang"), "slow.bin"); });
  // Waits until the hanging request has arrived, so the quick fetch really overlaps it.
  server.wait_for_requests(1);

  auto quick = fetch(server.url("/quick"), "quick.txt");
  ASSERT_TRUE(quick) << quick.failure();
  EXPECT_EQ(read_file(downloads / "quick.txt"), "quick");
  // Two starts, then only the quick download's success, because the hanging one has not ended yet.
  EXPECT_EQ(recorded_toasts(), (std::vector<std::string>{start, start, success}));

  server.stop();  // the connection closes without an answer
  slow.join();
  EXPECT_FALSE(hanging);
  EXPECT_EQ(entries(), std::vector<std::string>{"quick.txt"});
}

TEST_F(DownloadCommands, AnErrorStatusFailsNamingItAndLeavesNothing) {
  struct Case {
    std::string path;
    std::string failure;
  };
  server.route("/missing", [](int c, const auto&) { LocalHttpServer::respond(c, 404, "<h1>gone</h1>"); });
  server.route("/broken", [](int c, const auto&) { LocalHttpServer::respond(c, 500, ""); });
  server.route("/moved", [this](int c, const auto&) {
    LocalHttpServer::respond(c, 302, "", "Location: " + server.url("/missing") + "\r\n");
  });
  server.route("/big-error", [](int c, const auto&) { LocalHttpServer::respond(c, 503, std::string(1 << 20, 'e')); });
  server.route("/endless-error", [this](int c, const auto&) {  // its body is never read
    // Announces 1 GiB, sends 3 bytes, then holds the connection until the server stops. The
    // failure must come from the status line, because reading the body would block this test.
    LocalHttpServer::send_all(c, "HTTP/1.1 502 Bad Gateway\r\nContent-Length: 1073741824\r\n\r\nbad");
    server.wait_until_stopped();
  });
  server.route("/chunked-error", [](int c, const auto&) {
    LocalHttpServer::send_all(c, "HTTP/1.1 410 Gone\r\nTransfer-Encoding: chunked\r\n\r\n5\r\ngone!\r\n0\r\n\r\n");
  });
  for (const auto& c :
       {Case{"/missing", "HTTP 404"}, Case{"/broken", "HTTP 500"}, Case{"/moved", "HTTP 404"},
        Case{"/big-error", "HTTP 503"}, Case{"/chunked-error", "HTTP 410"}, Case{"/endless-error", "HTTP 502"}}) {
    toasts.clear();
    Settled settled;
    // This goes through the dispatcher with JSON arguments. The rejection payload is just "HTTP
    // <status>", and /moved reports the 404 of the page it redirects to.
    run_command(Command::DownloadFile, host,
                call_of("download_file",
                        R"({"params":{"url":")" + server.url(c.path) + R"(","filename":"report.pdf"}})", settled));
    EXPECT_FALSE(settled.resolved) << c.path;
    EXPECT_EQ(settled.payload, c.failure) << c.path;
    EXPECT_TRUE(entries().empty()) << c.path;
    EXPECT_EQ(recorded_toasts(), (std::vector<std::string>{start, failure})) << c.path;
  }
}

TEST_F(DownloadCommands, ABodyCutShortLeavesNothing) {
  struct Case {
    std::string answer;
    std::string failure;
  };
  const std::string chunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
  const std::string ended = "the connection ended before the end of the body";
  // Chunk sizes are hex: 186a0 is 100000, but only 50000 bytes follow; c350 is 50000 and is sent
  // complete. The cases cut the body at different places: inside a chunk, with no zero-size last
  // chunk, before a chunk's line end, and before the blank line ending the trailers. The last case
  // has a chunk size that is not hex.
  for (const auto& c : {
           Case{"HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n" + std::string(50000, 'x'),
                "Connection terminated unexpectedly"},
           Case{chunked + "186a0\r\n" + std::string(50000, 'x'), ended},          // inside a chunk
           Case{chunked + "c350\r\n" + std::string(50000, 'x') + "\r\n", ended},  // no last chunk
           Case{chunked + "c350\r\n" + std::string(50000, 'x'), ended},           // before the chunk's line end
           Case{chunked + "3\r\nabc\r\n0\r\n", ended},                            // no end of the trailers
           Case{chunked + "3\r\nabc\r\nzz\r\n", "bad chunked body: bad chunk size"},
       }) {
    toasts.clear();
    // The route is registered again for each case under the same path. The answer is captured by
    // value, so the handler keeps its own copy.
    server.route("/cut",
                 [answer = c.answer](int connection, const auto&) { LocalHttpServer::send_all(connection, answer); });
    auto outcome = fetch(server.url("/cut"), "cut.bin");
    ASSERT_FALSE(outcome) << c.answer.substr(0, 80);
    EXPECT_EQ(outcome.failure(), c.failure) << c.answer.substr(0, 80);
    EXPECT_TRUE(entries().empty()) << c.answer.substr(0, 80);
    EXPECT_EQ(recorded_toasts(), (std::vector<std::string>{start, failure}));
  }
  // Complete chunked bodies are saved, also from a server that keeps the connection open.
  server.route("/whole", [this](int c, const auto&) {
    // A chunk extension (";note=first") and a trailer header must be accepted. The server never
    // closes, so completion has to be recognised from the zero chunk and the blank line, not from
    // the connection ending.
    LocalHttpServer::send_all(c,
                              "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                              "3;note=first\r\nabc\r\n4\r\ndefg\r\n0\r\nX-Sum: 7\r\n\r\n");
    server.wait_until_stopped();
  });
  auto whole = fetch(server.url("/whole"), "whole.bin");
  ASSERT_TRUE(whole) << whole.failure();
  EXPECT_EQ(read_file(whole.value()), "abcdefg");
}

TEST_F(DownloadCommands, ProgressIsShownAndCancelLeavesNothing) {
  // Sends 1000000 bytes as 100 pieces of 10000, pausing 5 ms after each, so progress updates are
  // spread over about half a second.
  server.route("/slow", [](int c, const auto&) {
    LocalHttpServer::send_all(c, "HTTP/1.1 200 OK\r\nContent-Length: 1000000\r\n\r\n");
    for (int i = 0; i < 100; ++i) {
      LocalHttpServer::send_all(c, std::string(10000, 's'));
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  });
  struct Seen {
    std::string name;
    std::uint64_t received = 0;
    std::optional<std::uint64_t> total;
    std::function<void()> cancel;
  };
  // Shared by the progress callbacks and by the display's held field. Its use_count at the end
  // shows whether the display is still held.
  auto seen = std::make_shared<Seen>();
  bool cancel_early = true;
  // show_progress gets the file name and a cancel function, and returns a display whose update
  // receives the bytes so far and the announced total, if any.
  host.show_progress = [seen, &cancel_early](std::string name, std::function<void()> cancel) {
    seen->name = std::move(name);
    seen->cancel = std::move(cancel);
    return ProgressDisplay{.update =
                               [seen, &cancel_early](std::uint64_t received, std::optional<std::uint64_t> total) {
                                 seen->received = received;
                                 seen->total = total;
                                 // Cancelling from inside update after 100000 bytes must stop the
                                 // download short of 1000000 bytes and report "cancelled".
                                 if (cancel_early && received >= 100000) seen->cancel();
                               },
                           .held = seen};
  };
  // The user's slow.bin must survive the cancelled download, and no partial file may remain beside
  // it.
  std::ofstream(downloads / "slow.bin") << "the user's own file";
  auto cancelled = fetch(server.url("/slow"), "slow.bin");
  ASSERT_FALSE(cancelled);
  EXPECT_EQ(cancelled.failure(), "cancelled");
  EXPECT_EQ(seen->name, "slow.bin");
  EXPECT_LT(seen->received, 1000000u);
  EXPECT_EQ(entries(), std::vector<std::string>{"slow.bin"});
  EXPECT_EQ(recorded_toasts(), (std::vector<std::string>{start, "Download cancelled"}));

  // A cancel also reaches a download whose server has gone quiet.
  toasts.clear();
  server.route("/stalled", [this](int c, const auto&) {
    LocalHttpServer::send_all(c, "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\nabc");
    server.wait_until_stopped();
  });
  std::thread canceller([&] {
    // Two requests means /slow and then /stalled. The 300 ms pause lets the fetch settle into
    // waiting for the stalled body before the cancel arrives.
    server.wait_for_requests(2);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // This cancel belongs to the stalled download, because show_progress replaced the earlier
    // function in seen.
    seen->cancel();
  });
  auto stalled = fetch(server.url("/stalled"), "stalled.bin");
  canceller.join();
  ASSERT_FALSE(stalled);
  EXPECT_EQ(stalled.failure(), "cancelled");
  EXPECT_EQ(entries(), std::vector<std::string>{"slow.bin"});
  EXPECT_EQ(recorded_toasts(), (std::vector<std::string>{start, "Download cancelled"}));

  cancel_early = false;
  // slow.bin still holds the user's file, so this complete download is checked through whatever
  // path it returns.
  auto whole = fetch(server.url("/slow"), "slow.bin");
  ASSERT_TRUE(whole) << whole.failure();
  EXPECT_EQ(fs::file_size(whole.value()), 1000000u);
  EXPECT_EQ(seen->received, 1000000u);
  // The total is the announced Content-Length of 1000000 bytes.
  EXPECT_EQ(seen->total, std::optional<std::uint64_t>(1000000));
  // The two owners left are seen itself and the copy captured by host.show_progress. The update
  // callback and held have been released.
  EXPECT_EQ(seen.use_count(), 2);  // the display was let go when the download ended
}

TEST_F(DownloadCommands, FailuresBeforeAnyTrafficLeaveNothing) {
  // 300 bytes plus ".txt" makes 304 bytes, past the 255-byte limit used further down.
  std::string long_name = std::string(300, 'n') + ".txt";
  struct Case {
    std::string filename;
    bool remove_downloads;
    std::string text;
  };
  // Three failures arise before any request: a name that is too long, a control character, and a
  // removed Downloads folder. download_file and download_file_by_binary must give the same text,
  // and each still shows start and then failure.
  for (const auto& c : {Case{long_name, false, "File name too long (os error 36)"},
                        Case{"bad\nname.txt", false, "the file name contains a control character"},
                        Case{"a.txt", true, "No such file or directory (os error 2)"}}) {
    if (c.remove_downloads) fs::remove(downloads);
    toasts.clear();
    auto file = fetch(server.url("/a.txt"), c.filename);
    ASSERT_FALSE(file);
    EXPECT_EQ(file.failure(), c.text);
    auto bytes = download_file_by_binary(host, BinaryDownloadParams{c.filename, {1, 2, 3}});
    ASSERT_FALSE(bytes);
    EXPECT_EQ(bytes.failure(), c.text);
    EXPECT_EQ(recorded_toasts(), (std::vector<std::string>{start, failure, start, failure}));
  }
  // A missing Downloads folder is not created by either command.
  EXPECT_FALSE(fs::exists(downloads));  // never created
  // No request reached the server: the name and the folder are checked before the network.
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(DownloadCommands, SymbolicLinksInDownloadsAreNeverFollowed) {
  fs::path outside = home / "outside.txt";
  fs::create_symlink(outside, downloads / "notes.txt");  // dangling: counts as free, yet is not written through
  std::ofstream(home / "kept.txt") << "kept";
  fs::create_symlink(home / "kept.txt", downloads / "kept.txt");

  // The link's name is passed over, so the byte goes to notes-1.txt and the link's target is never
  // created.
  auto notes = download_file_by_binary(host, BinaryDownloadParams{"notes.txt", {'n'}});
  ASSERT_TRUE(notes) << notes.failure();
  EXPECT_EQ(notes.value(), downloads / "notes-1.txt");
  EXPECT_FALSE(fs::exists(outside));
  // A link to an existing file is passed over in the same way, and the file it points to is left
  // as it was.
  auto kept = download_file_by_binary(host, BinaryDownloadParams{"kept.txt", {'k'}});
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept.value(), downloads / "kept-1.txt");
  EXPECT_EQ(read_file(home / "kept.txt"), "kept");
}

TEST_F(DownloadCommands, ANameOfTheLongestLengthCanBeSavedAgain) {
  std::string e = "\xc3\xa9";  // é
  std::string name;
  for (int i = 0; i < 125; ++i) name += e;
  name += "a.pdf";  // 255 bytes, the usual limit
  ASSERT_EQ(name.size(), 255u);
  std::string shortened;
  // The first save uses the full 255-byte name. A numbered one needs room for "-1.pdf" (6 bytes),
  // which leaves 249 bytes for the stem. 249 would split an é, so the stem is cut back to 248
  // bytes, or 124 characters, giving 254 bytes in all.
  for (int i = 0; i < 124; ++i) shortened += e;
  std::vector<std::string> saved_as;
  for (int i = 0; i < 3; ++i) {
    auto saved = download_file_by_binary(host, BinaryDownloadParams{name, {'x'}});
    ASSERT_TRUE(saved) << saved.failure();
    saved_as.push_back(saved.value().filename().string());
  }
  EXPECT_EQ(saved_as, (std::vector<std::string>{name, shortened + "-1.pdf", shortened + "-2.pdf"}));
}

TEST_F(DownloadCommands, BinaryBytesAreWrittenExactly) {
  std::vector<std::uint8_t> bytes;
  // 37 is odd, so (i * 37) % 256 yields each of the 256 byte values exactly once.
  for (int i = 0; i < 256; ++i) bytes.push_back(static_cast<std::uint8_t>((i * 37) % 256));
  // "../" is dropped, and the bytes land in downloads/all.bin.
  auto saved = download_file_by_binary(host, BinaryDownloadParams{"../all.bin", bytes});
  ASSERT_TRUE(saved) << saved.failure();
  EXPECT_EQ(read_file(downloads / "all.bin"), std::string(bytes.begin(), bytes.end()));

  // An empty byte list still makes a file, an empty one, under the next free name.
  auto again = download_file_by_binary(host, BinaryDownloadParams{"all.bin", {}});
  ASSERT_TRUE(again);
  EXPECT_EQ(again.value(), downloads / "all-1.bin");
  EXPECT_EQ(fs::file_size(again.value()), 0u);
  EXPECT_EQ(recorded_toasts(), (std::vector<std::string>{start, success, start, success}));
}

// The web view's downloads: a hidden partial file while the web view writes, the final free
// name only once the body is complete.
TEST_F(DownloadCommands, TheWebViewsDownloadsAreNamedOnlyWhenComplete) {
  std::ofstream(downloads / "data.csv") << "the user's own file";
  constexpr int count = 20;
  std::vector<Outcome<fs::path>> claims(count, Failure{"not run"});
  std::vector<std::thread> threads;
  for (int i = 0; i < count; ++i) {
    // Twenty claims for the same suggested name run at once, each with status 200.
    threads.emplace_back([&, i] { claims[i] = claim_web_download(host, {"../data.csv", 200}); });
  }
  for (auto& thread : threads) thread.join();
  // A partial file is hidden and carries this process's id, then "-", then a counter, and ends in
  // ".part". StalePartialFilesAreRemoved relies on that id.
  std::string partial_prefix = ".zorvane-download-" + std::to_string(getpid()) + "-";
  for (const auto& claim : claims) {
    ASSERT_TRUE(claim) << claim.failure();
    EXPECT_EQ(claim.value().parent_path(), downloads);
    EXPECT_TRUE(claim.value().filename().string().starts_with(partial_prefix)) << claim.value();
    EXPECT_TRUE(claim.value().filename().string().ends_with(".part")) << claim.value();
    EXPECT_EQ(fs::file_size(claim.value()), 0u);
  }
  EXPECT_EQ(entries().size(), count + 1u);  // distinct partial files, the final name untouched
  // A claim shows only the start toast. The end toast comes from end_web_download.
  EXPECT_EQ(recorded_toasts(), std::vector<std::string>(count, start));

  toasts.clear();
  std::vector<Outcome<fs::path>> ends(count, Failure{"not run"});
  threads.clear();
  for (int i = 0; i < count; ++i) {
    // "row 0" to "row 9" are 5 bytes and "row 10" to "row 19" are 6, so the announced and received
    // lengths match what was written.
    std::ofstream(claims[i].value()) << "row " << i;
    std::uint64_t length = i < 10 ? 5 : 6;
    threads.emplace_back([&, i, length] {
      // The fields are: partial path, suggested name, failed flag, announced length, and received
      // length.
      ends[i] = end_web_download(host, {claims[i].value(), "../data.csv", false, length, length});
    });
  }
  for (auto& thread : threads) thread.join();
  std::vector<std::string> expected = {"data.csv"};
  // data.csv is taken by the user's file, so the finished downloads fill data-1.csv to
  // data-20.csv.
  for (int i = 1; i <= count; ++i) expected.push_back("data-" + std::to_string(i) + ".csv");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(entries(), expected);
  for (int i = 0; i < count; ++i) {
    ASSERT_TRUE(ends[i]) << ends[i].failure();
    EXPECT_EQ(read_file(ends[i].value()), "row " + std::to_string(i));
  }
  EXPECT_EQ(read_file(downloads / "data.csv"), "the user's own file");
  EXPECT_EQ(recorded_toasts(), std::vector<std::string>(count, success));
}

TEST_F(DownloadCommands, AWebViewDownloadThatFailedOrCameShortLeavesNothing) {
  struct Case {
    bool failed;
    std::optional<std::uint64_t> announced;
    std::uint64_t received;
  };
  for (const auto& c :
       {Case{true, std::nullopt, 5}, Case{false, 4000000, 2000000}, Case{false, 5, 9}, Case{true, 5, 5}}) {
    toasts.clear();
    auto partial = claim_web_download(host, {"big.bin", 200});
    ASSERT_TRUE(partial) << partial.failure();
    std::ofstream(partial.value()) << "12345";
    EXPECT_FALSE(end_web_download(host, {partial.value(), "big.bin", c.failed, c.announced, c.received}));
    EXPECT_TRUE(entries().empty()) << c.received;
    EXPECT_EQ(recorded_toasts(), (std::vector<std::string>{start, failure}));
  }
  // Cancelled by the user: its own message, and nothing kept.
  toasts.clear();
  auto cancelled = claim_web_download(host, {"big.bin", 200});
  ASSERT_TRUE(cancelled);
  // The sixth field marks a cancel by the user, which gets its own toast and still leaves nothing.
  EXPECT_FALSE(end_web_download(host, {cancelled.value(), "big.bin", true, 9, 5, true}));
  EXPECT_TRUE(entries().empty());
  EXPECT_EQ(recorded_toasts(), (std::vector<std::string>{start, "Download cancelled"}));
  // An unknown length (chunked, or decoded by the network layer) is complete when nothing failed.
  auto partial = claim_web_download(host, {"big.bin", 200});
  ASSERT_TRUE(partial);
  EXPECT_TRUE(end_web_download(host, {partial.value(), "big.bin", false, std::nullopt, 123}));
  EXPECT_EQ(entries(), std::vector<std::string>{"big.bin"});
}

TEST_F(DownloadCommands, AWebViewDownloadIsRefusedBeforeAnyFileIsMade) {
  struct Case {
    shell::WebDownloadStart start;
    bool remove_downloads;
    std::string text;
  };
  // Refused at claim time: a non-2xx status, named as "HTTP <code>"; a 256-byte name; a control
  // character; and a missing folder. Each still shows start and then failure.
  for (const auto& c : {Case{{"page.html", 404}, false, "HTTP 404"}, Case{{"page.html", 500}, false, "HTTP 500"},
                        Case{{std::string(256, 'n'), 200}, false, "File name too long (os error 36)"},
                        Case{{"bad\nname", 200}, false, "the file name contains a control character"},
                        Case{{"x.csv", 200}, true, "No such file or directory (os error 2)"}}) {
    toasts.clear();
    if (c.remove_downloads) fs::remove_all(downloads);
    auto claimed = claim_web_download(host, c.start);
    ASSERT_FALSE(claimed);
    EXPECT_EQ(claimed.failure(), c.text);
    // entries() is skipped when the folder is gone, because iterating a missing directory throws.
    if (!c.remove_downloads) {
      EXPECT_TRUE(entries().empty());
    }
    EXPECT_EQ(recorded_toasts(), (std::vector<std::string>{start, failure}));
  }
}

// Partial files of a process that is gone are removed; those of a running process, and every
// other name, stay.
TEST_F(DownloadCommands, StalePartialFilesAreRemoved) {
  // A child that exits at once and is reaped gives the id of a process that no longer runs.
  pid_t gone = fork();
  if (gone == 0) _exit(0);
  ASSERT_GT(gone, 0);
  waitpid(gone, nullptr, 0);
  std::string dead = ".zorvane-download-" + std::to_string(gone) + "-1234.part";
  std::string live = ".zorvane-download-" + std::to_string(getpid()) + "-1234.part";
  // Removed: the gone process's name with a numeric counter, also with ".wkdownload" appended.
  std::vector<std::string> stale = {dead, dead + ".wkdownload"};
  // Kept: this process's files, an unrelated name, an extra suffix, a counter that is not numeric,
  // no leading dot, and no counter at all.
  std::vector<std::string> kept = {live,
                                   live + ".wkdownload",
                                   "report.pdf",
                                   ".zorvane-download-" + std::to_string(gone) + "-1234.part.old",
                                   ".zorvane-download-" + std::to_string(gone) + "-x.part",
                                   "zorvane-download-" + std::to_string(gone) + "-1.part",
                                   ".zorvane-download-" + std::to_string(gone) + ".part"};
  for (const auto& name : stale) std::ofstream(downloads / name) << "x";
  for (const auto& name : kept) std::ofstream(downloads / name) << "x";
  std::string folder_name = ".zorvane-download-" + std::to_string(gone) + "-99.part";
  fs::create_directory(downloads / folder_name);
  std::string link_name = ".zorvane-download-" + std::to_string(gone) + "-98.part";
  // A directory and a dangling symlink with stale-looking names are also kept, so only regular
  // files are removed.
  fs::create_symlink(home / "elsewhere", downloads / link_name);
  kept.push_back(folder_name);
  kept.push_back(link_name);

  auto removed = remove_stale_partial_files(downloads);
  ASSERT_TRUE(removed) << removed.failure();
  // The count returned is the number of files removed, here exactly the two stale ones.
  EXPECT_EQ(removed.value(), 2);
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(entries(), kept);
  // A missing folder is a failure, not a count of zero.
  EXPECT_FALSE(remove_stale_partial_files(home / "missing"));
}

TEST_F(DownloadCommands, DispatchSettlesThePromise) {
  // Lookup is exact: case matters, spaces are not trimmed, and neither prefixes nor longer names
  // match.
  for (const char* name : {"Download_file", "download_file ", "download_files", "download", ""}) {
    EXPECT_FALSE(find_command(name)) << name;
  }
  // The name is quoted unchanged, so its trailing space shows as two spaces.
  EXPECT_EQ(command_not_found_text("Download_file "), "command Download_file  not found");
  EXPECT_EQ(find_command("download_file"), Command::DownloadFile);
  EXPECT_EQ(find_command("download_file_by_binary"), Command::DownloadFileByBinary);

  Settled settled;
  // Arguments without params are rejected with this text, and settled.done shows the promise was
  // settled before run_command returned.
  run_command(Command::DownloadFile, host, call_of("download_file", "{}", settled));
  EXPECT_TRUE(settled.done);
  EXPECT_FALSE(settled.resolved);
  EXPECT_EQ(settled.payload,
            "invalid args `params` for command `download_file`: command download_file missing required key params");
  // A URL of the wrong type is rejected before any toast or file.
  run_command(Command::DownloadFile, host, call_of("download_file", R"({"params":{"url":5,"filename":"x"}})", settled));
  EXPECT_FALSE(settled.resolved);
  EXPECT_TRUE(recorded_toasts().empty());  // the body never started
  EXPECT_TRUE(entries().empty());

  run_command(
      Command::DownloadFileByBinary, host,
      call_of("download_file_by_binary", R"({"params":{"filename":"b.bin","binary":[104,105]},"x":1})", settled));
  EXPECT_TRUE(settled.resolved);
  EXPECT_EQ(settled.payload, "null");
  EXPECT_EQ(read_file(downloads / "b.bin"), "hi");

  // params may also be an array holding the URL and the file name. The ftp scheme is refused after
  // the start toast.
  run_command(Command::DownloadFile, host,
              call_of("download_file", R"({"params":["ftp://127.0.0.1/x","x.txt"]})", settled));
  EXPECT_FALSE(settled.resolved);
  EXPECT_EQ(settled.payload, "unsupported address scheme: ftp");
  // The binary download showed start and success, and the ftp one showed start and failure. The
  // rejected arguments earlier showed nothing.
  EXPECT_EQ(recorded_toasts(), (std::vector<std::string>{start, success, start, failure}));
}

// A completed download's toast carries a token for the file; the page can name nothing else.
TEST_F(DownloadCommands, TheSuccessToastNamesTheSavedFileByAToken) {
  auto saved = std::make_shared<SavedDownloads>();
  std::vector<std::pair<std::string, fs::path>> shown;
  // Once show_saved_message is set, success toasts go there along with the saved path, and
  // show_message gets only the starts.
  host.show_saved_message = [&](std::string message, fs::path path) { shown.emplace_back(message, path); };
  // show_download looks tokens up through this SavedDownloads.
  host.saved_download = [saved](const std::string& token) { return saved->find(token); };
  auto bytes = download_file_by_binary(host, BinaryDownloadParams{"a.txt", {'a'}});
  ASSERT_TRUE(bytes);
  auto partial = claim_web_download(host, {"b.txt", 200});
  ASSERT_TRUE(partial);
  // Zero bytes announced and zero received counts as complete.
  ASSERT_TRUE(end_web_download(host, {partial.value(), "b.txt", false, 0, 0}));
  EXPECT_EQ(shown, (std::vector<std::pair<std::string, fs::path>>{{success, downloads / "a.txt"},
                                                                  {success, downloads / "b.txt"}}));
  EXPECT_EQ(recorded_toasts(), (std::vector<std::string>{start, start}));  // the end toasts went the other way

  // add returns a 32-character token. Adding the same path again yields a different token.
  std::string token = saved->add(downloads / "a.txt");
  EXPECT_EQ(token.size(), 32u);
  EXPECT_NE(saved->add(downloads / "a.txt"), token);
  EXPECT_EQ(saved->find(token), std::optional<fs::path>(downloads / "a.txt"));
  EXPECT_EQ(find_command("show_download"), Command::ShowDownload);
  struct Case {
    std::string arguments;
    std::string text;
  };
  // An unknown token, a token that is not a string, a path given in place of a token, and JSON
  // that does not parse are all rejected, so a page cannot name a file directly.
  for (const auto& c :
       {Case{R"({"token":"0123"})", "no such download"},
        Case{R"({"token":5})", "invalid args for command `show_download`: a string `token` is required"},
        Case{R"({"path":"/etc/passwd"})", "invalid args for command `show_download`: a string `token` is required"},
        Case{"{", "invalid args for command `show_download`: a string `token` is required"}}) {
    Settled settled;
    run_command(Command::ShowDownload, host, call_of("show_download", c.arguments, settled));
    EXPECT_TRUE(settled.done);
    EXPECT_FALSE(settled.resolved);
    EXPECT_EQ(settled.payload, c.text) << c.arguments;
  }
}

}  // namespace
}  // namespace zorvane
