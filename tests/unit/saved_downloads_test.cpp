#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "core/saved_downloads.h"

namespace zorvane {
namespace {

// The first token of a fresh process, made in a child forked from this one: two children
// start from the same memory, so a generator seeded by nothing but the program gives both
// the same token.
std::string first_token_of_a_child() {
  int pipe_ends[2];
  if (pipe(pipe_ends) != 0) return "no pipe";
  pid_t child = fork();
  if (child == 0) {
    std::string token = SavedDownloads().add("/tmp/a.txt");
    ssize_t written = write(pipe_ends[1], token.data(), token.size());
    _exit(written == static_cast<ssize_t>(token.size()) ? 0 : 1);
  }
  close(pipe_ends[1]);
  std::string token;
  char buffer[64];
  for (ssize_t n; (n = read(pipe_ends[0], buffer, sizeof buffer)) > 0;)
    token.append(buffer, static_cast<std::size_t>(n));
  close(pipe_ends[0]);
  int status = 0;
  waitpid(child, &status, 0);
  return token;
}

TEST(SavedDownloads, TwoProcessesGetDifferentTokens) {
  std::string first = first_token_of_a_child();
  std::string second = first_token_of_a_child();
  EXPECT_EQ(first.size(), 32u);
  EXPECT_EQ(second.size(), 32u);
  EXPECT_NE(first, second);
}

}  // namespace
}  // namespace zorvane
