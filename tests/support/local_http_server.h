/*
 * Serves loopback HTTP for tests on a port the kernel picks, with an acceptor thread that gives
 * each accepted socket its own worker thread. A worker reads the request head, records it, then
 * runs the handler routed by exact path or answers 404. One mutex guards the routes, the recorded
 * requests, the open sockets and the stopped flag. The condition variable wakes waiters whenever a
 * request is recorded or the server stops. A worker looks its handler up once on arrival, so a
 * route must be added before the request that needs it.
 */
#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for tests and benchmarks: one thread per connection,
// routes by path, every request recorded. Handlers write the raw response themselves, so a
// test can answer slowly, never, or cut a body short. Stopping it closes every connection.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace zorvane::testing {

// Filled by serve from the received head; method and path stay empty when the head holds no space.
struct HttpRequest {
  std::string method;
  std::string path;
  std::string head;  // the request line and headers as received
};

// Neither copyable nor movable, since it holds a mutex; its threads capture this, and the
// destructor's stop joins them before the members go.
class LocalHttpServer {
 public:
  using Handler = std::function<void(int connection, const HttpRequest& request)>;

  LocalHttpServer() {
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // sin_port stays zero, so bind takes any free port, and getsockname then writes the chosen one
    // back into address.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The checks run left to right and stop at the first failure, so bind never sees a negative
    // descriptor.
    if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener_, 128) != 0 || getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      throw std::runtime_error("cannot listen on 127.0.0.1");
    }
    port_ = ntohs(address.sin_port);
    // Started last: a throw above leaves no thread running, and the acceptor only starts once the
    // listener is listening.
    acceptor_ = std::thread([this] { accept_loop(); });
  }

  // stop returns at once when it already ran, so an explicit stop followed by destruction does its
  // work once.
  ~LocalHttpServer() { stop(); }

  // Closes the listener and every open connection (handlers blocked on them return), then
  // waits for the handlers.
  void stop() {
    {
      std::lock_guard lock(mutex_);
      if (stopped_) return;
      stopped_ = true;
      // Shutting each open socket down makes a handler blocked in recv or send return, so the
      // joins below can finish.
      for (int connection : open_) ::shutdown(connection, SHUT_RDWR);
      changed_.notify_all();
    }
    ::shutdown(listener_, SHUT_RDWR);
    close(listener_);
    // The acceptor is the only thread that adds to workers_, so once it is joined the list no
    // longer grows and can be walked without the lock.
    acceptor_.join();
    for (auto& worker : workers_) worker.join();
  }

  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
  int port() const { return port_; }

  // Replaces any handler already on that path; serve matches the whole text between the first two
  // spaces, so a query string is part of the path.
  void route(const std::string& path, Handler handler) {
    std::lock_guard lock(mutex_);
    routes_[path] = std::move(handler);
  }

  std::vector<HttpRequest> requests() {
    std::lock_guard lock(mutex_);
    // Returns a copy taken under the lock, so the caller can read it while workers keep appending.
    return requests_;
  }

  // Blocks until `count` requests have arrived (or the server stops).
  void wait_for_requests(std::size_t count) {
    std::unique_lock lock(mutex_);
    // The predicate is checked under the lock before waiting, so requests that arrived before the
    // call count, and a count of 0 returns at once.
    changed_.wait(lock, [&] { return stopped_ || requests_.size() >= count; });
  }

  // Blocks until the server stops: the answer of a server that never answers.
  void wait_until_stopped() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return stopped_; });
  }

  // Stops silently on an error or a closed peer; MSG_NOSIGNAL keeps a closed peer from raising
  // SIGPIPE in the test process.
  static void send_all(int connection, const std::string& data) {
    std::size_t sent = 0;
    while (sent < data.size()) {
      ssize_t n = ::send(connection, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) return;
      sent += static_cast<std::size_t>(n);
    }
  }

  // The reason phrase is always "Status"; extra headers must each end in \r\n, since the blank
  // line follows them directly.
  static void respond(int connection, int status, const std::string& body, const std::string& headers = "") {
    send_all(connection, "HTTP/1.1 " + std::to_string(status) + " Status\r\nContent-Length: " +
                             std::to_string(body.size()) + "\r\nConnection: close\r\n" + headers + "\r\n" + body);
  }

  // Serves a file with sendfile, so the server costs next to nothing in a benchmark.
  static void respond_file(int connection, const std::string& path) {
    int file = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat status {};
    if (file < 0 || fstat(file, &status) != 0) {
      respond(connection, 404, "no file");
      if (file >= 0) close(file);
      return;
    }
    // Content-Length is the file's size when fstat ran.
    send_all(connection, "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(status.st_size) +
                             "\r\nContent-Type: application/octet-stream\r\nConnection: close\r\n\r\n");
    off_t offset = 0;
    // sendfile advances offset itself; a zero or failed send ends the loop and leaves the body
    // short of its announced length.
    while (offset < status.st_size) {
      if (sendfile(connection, file, &offset, static_cast<std::size_t>(status.st_size - offset)) <= 0) break;
    }
    close(file);
  }

 private:
  void accept_loop() {
    for (;;) {
      int connection = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      // Any accept4 failure ends the loop, including the one caused by stop's shutdown of the
      // listener.
      if (connection < 0) return;
      std::lock_guard lock(mutex_);
      // stopped_ is checked under the same lock stop takes, so a connection accepted while
      // stopping is closed here instead of missing from open_, where stop could not shut it down.
      if (stopped_) {
        close(connection);
        return;
      }
      // Listed in open_ before its worker starts, so stop can always reach it.
      open_.push_back(connection);
      workers_.emplace_back([this, connection] { serve(connection); });
    }
  }

  void serve(int connection) {
    std::string head;
    char buffer[4096];
    // Reads until the blank line that ends the head; body bytes that come in the same reads are
    // dropped below, and a closed or failed read ends with whatever arrived.
    while (head.find("\r\n\r\n") == std::string::npos) {
      ssize_t n = recv(connection, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      head.append(buffer, static_cast<std::size_t>(n));
    }
    HttpRequest request;
    // With no blank line, find gives npos and substr keeps the whole text.
    request.head = head.substr(0, head.find("\r\n\r\n"));
    std::size_t space = head.find(' ');
    if (space != std::string::npos) {
      request.method = head.substr(0, space);
      // E.g. "GET /a?b HTTP/1.1" gives GET and /a?b; with no second space the length wraps around
      // and substr takes the rest of the head.
      request.path = head.substr(space + 1, head.find(' ', space + 1) - space - 1);
    }
    // The handler is copied out under the lock and run after it is released, so a slow or
    // never-answering handler blocks neither route, requests nor the other workers.
    Handler handler;
    {
      std::lock_guard lock(mutex_);
      requests_.push_back(request);
      changed_.notify_all();
      auto found = routes_.find(request.path);
      if (found != routes_.end()) handler = found->second;
    }
    if (handler) {
      handler(connection, request);
    } else {
      respond(connection, 404, "not found");
    }
    ::shutdown(connection, SHUT_WR);
    std::lock_guard lock(mutex_);
    // Removed from open_ under the lock before close, so stop never shuts down a descriptor number
    // that has since been reused.
    open_.erase(std::remove(open_.begin(), open_.end(), connection), open_.end());
    close(connection);
  }

  int listener_ = -1;
  int port_ = 0;
  std::thread acceptor_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool stopped_ = false;
  // Sockets of running workers, for stop to shut down.
  std::vector<int> open_;
  // Every worker ever started, joined only by stop.
  std::vector<std::thread> workers_;
  std::map<std::string, Handler> routes_;
  // Every request in arrival order, routed or not.
  std::vector<HttpRequest> requests_;
};

}  // namespace zorvane::testing
