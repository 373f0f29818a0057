#include "core/sandbox.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace zorvane {
namespace {

TEST(Sandbox, RootIsRefusedWithoutProbing) {
  bool probed = false;
  auto refusal = sandbox_refusal(0, [&] {
    probed = true;
    return 0;
  });
  ASSERT_TRUE(refusal);
  EXPECT_EQ(*refusal, "Running as root: the web engine's sandbox is off, so page processes run unconfined.");
  EXPECT_FALSE(probed);
}

TEST(Sandbox, AnUnprivilegedUserGetsItWhenAUserNamespaceCanBeMade) {
  EXPECT_EQ(sandbox_refusal(1000, [] { return 0; }), std::nullopt);
}

TEST(Sandbox, AForbiddenUserNamespaceNamesTheLikelyCause) {
  struct Case {
    int error;
    const char* named;
  };
  for (auto [error, named] : {Case{ENOSPC, "user.max_user_namespaces"}, Case{EPERM, "kernel.unprivileged_userns_clone"},
                              Case{EINVAL, "(os error 22)"}}) {
    auto refusal = sandbox_refusal(1000, [error = error] { return error; });
    ASSERT_TRUE(refusal) << error;
    EXPECT_TRUE(refusal->starts_with("The web engine's sandbox is off: ")) << *refusal;
    EXPECT_NE(refusal->find(named), std::string::npos) << *refusal;
    EXPECT_EQ(refusal->find('\n'), std::string::npos);
  }
}

}  // namespace
}  // namespace zorvane
