/*
 * Runs the download commands the page calls and the downloads the web view makes itself. A
 * command's arguments are read into a record, the text is freed, and the command runs on the
 * calling thread before the page's promise is settled with null or the failure text. A command
 * download first resolves the name and the Downloads folder, creates an unnamed file there and
 * checks the name's length, and only then fetches or writes the bytes, linking the file under a
 * free name once they are all in. A web view download is claimed as a partial file first, then
 * named or removed by end_web_download. Each download shows a start toast and one end toast; a
 * cancelled one gets its own end message.
 */
#include "core/commands.h"

#include <unistd.h>

#include <atomic>
#include <memory>
#include <string>
#include <utility>

#include "core/http_get.h"
#include "bridge_names.h"
#include "core/saved_downloads.h"
#include "core/check_file_or_append.h"
#include "core/download_message.h"
#include "core/unnamed_file.h"

namespace zorvane {
namespace {

// The unnamed file in the Downloads folder and the name it is to get: ready before any
// network traffic, so a missing folder or an impossible name costs no download.
struct Destination {
  UnnamedFile file;
  std::string name;
};

// The Downloads folder and the file name to use there, for commands and the view's downloads.
struct Target {
  std::filesystem::path folder;
  std::string name;
};

// The name is checked before the folder is looked up, so a refused name fails even when there is
// no home folder.
Outcome<Target> download_target(const DownloadHost& host, std::string_view requested_name) {
  auto name = download_file_name(requested_name);
  if (!name) return Failure{name.failure()};
  auto folder = host.download_dir();
  if (!folder) return Failure{"the Downloads folder cannot be determined: no home folder"};
  return Target{std::move(*folder), std::move(name).value()};
}

Outcome<Destination> prepare_destination(const DownloadHost& host, std::string_view requested_name) {
  auto target = download_target(host, requested_name);
  if (!target) return Failure{target.failure()};
  auto file = create_unnamed_file(target.value().folder);
  if (!file) return Failure{file.failure()};
  // The length is checked on the file already created, so it is measured against the folder's own
  // file system, before any network traffic.
  if (auto fits = check_name_length(file.value(), target.value().name); !fits) return Failure{fits.failure()};
  return Destination{std::move(file).value(), std::move(target.value().name)};
}

// A download the user cancelled gets its own message, not the failure's.
void show_end_message(const DownloadHost& host, const Outcome<std::filesystem::path>& saved, bool cancelled) {
  // Cancellation only changes the message of a failed download; one that completed despite a
  // cancel still shows success.
  if (!saved && cancelled) {
    host.show_message(get_download_message(DownloadMessageKind::Cancelled));
  } else if (!saved) {
    host.show_message(get_download_message(DownloadMessageKind::Failure));
  } else if (host.show_saved_message) {
    host.show_saved_message(get_download_message(DownloadMessageKind::Success), saved.value());
  } else {
    host.show_message(get_download_message(DownloadMessageKind::Success));
  }
}

void show_download(shell::CommandCall& call, const DownloadHost& host) {
  auto token = read_show_download_token(call.arguments_json);
  // reject returns nothing, so returning its call ends the command after answering.
  if (!token) return call.responder.reject(token.failure());
  // Without a saved_download lookup, every token is refused as "no such download".
  auto saved = host.saved_download ? host.saved_download(token.value()) : std::nullopt;
  if (!saved) return call.responder.reject("no such download");
  auto shown = show_in_file_manager(*saved);
  if (!shown) return call.responder.reject(shown.failure());
  call.responder.resolve("null");
}

// The start toast, the work, then exactly one end toast; `cancelled` is set once the user
// cancelled the work.
template <class Work>
Outcome<std::filesystem::path> with_toasts(const DownloadHost& host, Work&& work,
                                           const std::atomic<bool>* cancelled = nullptr) {
  // The start toast comes before the work, so a folder or name failure also shows a start toast
  // followed by a failure toast.
  host.show_message(get_download_message(DownloadMessageKind::Start));
  Outcome<std::filesystem::path> saved = std::forward<Work>(work)();
  // The flag is read only after the work returns; a null pointer counts as not cancelled.
  show_end_message(host, saved, cancelled && *cancelled);
  return saved;
}

template <class Params>
void answer(shell::CommandCall& call, const DownloadHost& host, Outcome<Params> (*read)(std::string&),
            Outcome<std::filesystem::path> (*body)(const DownloadHost&, Params)) {
  auto params = read(call.arguments_json);
  // The text can be far larger than the record read from it, and is not needed any more.
  std::string().swap(call.arguments_json);
  if (!params) {
    call.responder.reject(params.failure());
    return;
  }
  auto done = body(host, std::move(params).value());
  if (done) {
    call.responder.resolve("null");
  } else {
    call.responder.reject(done.failure());
  }
}

}  // namespace

Outcome<std::filesystem::path> download_file(const DownloadHost& host, DownloadFileParams params) {
  // Shared with the progress display, which may outlive the call.
  auto cancelled = std::make_shared<std::atomic<bool>>(false);
  return with_toasts(
      host,
      [&]() -> Outcome<std::filesystem::path> {
        auto destination = prepare_destination(host, params.filename);
        if (!destination) return Failure{destination.failure()};
        UnnamedFile& file = destination.value().file;
        ProgressDisplay progress;
        // Left unset, progress has no update and nothing is held; otherwise the display ends when
        // progress goes out of scope at the end of the work.
        if (host.show_progress)
          progress = host.show_progress(destination.value().name, [cancelled] { *cancelled = true; });
        auto fetched = http_get(
            params.url, [&file](std::span<const std::uint8_t> piece) { return write_all(file, piece); },
            [&](std::uint64_t received, std::optional<std::uint64_t> total) {
              if (progress.update) progress.update(received, total);
              // The flag is read at each progress report, and that report returns false once the
              // user has cancelled.
              return !*cancelled;
            });
        if (!fetched) return Failure{fetched.failure()};
        // Naming happens only after the whole body has been fetched, so a failed or cancelled
        // fetch never leaves a named file.
        return link_under_free_name(file, std::move(destination.value().name));
      },
      cancelled.get());
}

Outcome<std::filesystem::path> download_file_by_binary(const DownloadHost& host, BinaryDownloadParams params) {
  return with_toasts(host, [&]() -> Outcome<std::filesystem::path> {
    auto destination = prepare_destination(host, params.filename);
    if (!destination) return Failure{destination.failure()};
    UnnamedFile& file = destination.value().file;
    if (auto written = write_all(file, params.binary); !written) return Failure{written.failure()};
    return link_under_free_name(file, std::move(destination.value().name));
  });
}

Outcome<std::filesystem::path> claim_web_download(const DownloadHost& host, const shell::WebDownloadStart& start) {
  host.show_message(get_download_message(DownloadMessageKind::Start));
  auto claimed = [&]() -> Outcome<std::filesystem::path> {
    // A failing status refuses the download before any file is created; a status of 404 gives
    // "HTTP 404".
    if (start.status >= 400) return Failure{"HTTP " + std::to_string(start.status)};
    auto target = download_target(host, start.suggested_name);
    if (!target) return Failure{target.failure()};
    return create_partial_file(target.value().folder, target.value().name);
  }();
  // Success shows no toast here: the end toast comes from end_web_download.
  if (!claimed) host.show_message(get_download_message(DownloadMessageKind::Failure));
  return claimed;
}

Outcome<std::filesystem::path> end_web_download(const DownloadHost& host, const shell::WebDownloadEnd& end) {
  auto saved = [&]() -> Outcome<std::filesystem::path> {
    if (end.failed) return Failure{"the download did not complete"};
    // Lengths are compared only when one was announced; announced 1000 and received 900 fail with
    // "received 900 of 1000 bytes".
    if (end.announced_length && *end.announced_length != end.received_length) {
      return Failure{"received " + std::to_string(end.received_length) + " of " +
                     std::to_string(*end.announced_length) + " bytes"};
    }
    // The name is derived again from the suggested name rather than kept from the claim.
    auto name = download_file_name(end.suggested_name);  // accepted when it was claimed
    if (!name) return Failure{name.failure()};
    return name_partial_file(end.partial, std::move(name).value());
  }();
  // Any failure removes the partial file, including a failed or short download, and the result of
  // unlink is ignored.
  if (!saved) unlink(end.partial.c_str());  // gone already when naming failed
  show_end_message(host, saved, end.cancelled);
  return saved;
}

std::optional<Command> find_command(std::string_view name) {
  if (name == commands::download_file_by_binary::name) return Command::DownloadFileByBinary;
  if (name == commands::download_file::name) return Command::DownloadFile;
  if (name == commands::show_download::name) return Command::ShowDownload;
  return std::nullopt;
}

std::string command_not_found_text(std::string_view name) {
  return "command " + std::string(name) + " not found";
}

void run_command(Command command, const DownloadHost& host, shell::CommandCall call) {
  switch (command) {
    case Command::DownloadFile: answer(call, host, read_download_file_params, download_file); break;
    case Command::DownloadFileByBinary: answer(call, host, read_binary_download_params, download_file_by_binary); break;
    case Command::ShowDownload: show_download(call, host); break;
  }
}

}  // namespace zorvane
