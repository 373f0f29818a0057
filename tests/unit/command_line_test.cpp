/*
 * Tests the command-line reader against one remote-access rule for a single domain.
 * place_of_address sorts an address into the site's host, another host, or a refusal.
 * read_command_line turns an argument list into one start action (run the app, open elsewhere,
 * remove a profile, show version or help, set start at login) or a failure text. The read helper
 * adds the program name, so each case lists only what follows it. Refusals are checked for their
 * reason and for whether the usage line comes after it.
 */
#include "core/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zorvane {
namespace {

// Every call in this file passes these rules, so this domain is the only host that counts as the
// site.
const std::vector<RemoteAccessRule> rules = {{.domain = "app.example.com", .windows = {"kova"}}};

// The cases show that scheme and host are compared without regard to case, and that user info and
// port are ignored. A subdomain or a longer name that merely starts with the domain is Other.
// Refused are: schemes other than http and https, local paths, relative paths, a host and path
// without a scheme, URLs with no host, and the empty string.
TEST(CommandLineAddress, SiteOtherHostOrRefused) {
  struct Case {
    const char* address;
    std::optional<AddressPlace> place;  // none: refused
  };
  const Case cases[] = {
      {"https://app.example.com/inbox?id=3#top", AddressPlace::Site},
      {"http://app.example.com/", AddressPlace::Site},
      {"HTTPS://APP.Example.COM/x", AddressPlace::Site},       // host names in any case
      {"https://app.example.com:8443/x", AddressPlace::Site},  // ports are not compared, as by the bridge
      {"https://user@app.example.com/", AddressPlace::Site},
      {"https://www.app.example.com/", AddressPlace::Other},  // a subdomain is another host
      {"https://example.com/", AddressPlace::Other},
      {"http://127.0.0.1:8000/", AddressPlace::Other},
      {"https://app.example.com.evil.test/", AddressPlace::Other},
      {"ftp://app.example.com/file", std::nullopt},
      {"mailto:someone@app.example.com", std::nullopt},
      {"javascript:alert(1)", std::nullopt},
      {"file:///home/me/page.html", std::nullopt},
      {"/home/me/page.html", std::nullopt},
      {"inbox/3", std::nullopt},
      {"app.example.com/inbox", std::nullopt},
      {"https://", std::nullopt},
      {"https:///path", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    auto place = place_of_address(c.address, rules);
    // ok() must match whether a place is expected. A wrongly refused site address, or a wrongly
    // accepted non-web one, stops the case here, before value() or failure() is read.
    ASSERT_EQ(place.ok(), c.place.has_value()) << c.address;
    if (place) {
      EXPECT_EQ(place.value(), *c.place) << c.address;
    } else {
      // A refusal must be a single line that quotes the address it rejected. For the empty
      // address, find("") trivially matches at position 0.
      EXPECT_EQ(place.failure().find('\n'), std::string::npos) << c.address;  // one line
      EXPECT_NE(place.failure().find(c.address), std::string::npos) << c.address;
    }
  }
}

// Puts a program name in front, as argv would have it, so the real arguments start at index 1.
Outcome<StartAction> read(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), "zorvane");
  return read_command_line(std::move(arguments), rules);
}

// With no arguments the result is RunApp with an empty profile, no address and hidden false. The
// profile may be given as two arguments or joined with "=", and "--" ends the options so the next
// argument is read as the address.
TEST(CommandLine, ReadsWhatAStartAsksFor) {
  auto plain = read({});
  ASSERT_TRUE(plain);
  ASSERT_TRUE(std::holds_alternative<RunApp>(plain.value()));
  EXPECT_EQ(std::get<RunApp>(plain.value()).profile, "");
  EXPECT_FALSE(std::get<RunApp>(plain.value()).address);

  // "work_2" shows that underscores and digits are allowed in a profile name.
  auto site = read({"--profile", "work_2", "https://app.example.com/a"});
  ASSERT_TRUE(site);
  const auto& run = std::get<RunApp>(site.value());
  EXPECT_EQ(run.profile, "work_2");
  EXPECT_EQ(run.address, "https://app.example.com/a");

  auto joined = read({"--profile=home", "--", "https://app.example.com/b"});
  ASSERT_TRUE(joined);
  EXPECT_EQ(std::get<RunApp>(joined.value()).profile, "home");
  EXPECT_EQ(std::get<RunApp>(joined.value()).address, "https://app.example.com/b");

  // An address on another host is not refused: it becomes OpenOutside, carrying the address
  // unchanged.
  auto other = read({"https://elsewhere.test/x"});
  ASSERT_TRUE(other);
  EXPECT_EQ(std::get<OpenOutside>(other.value()).address, "https://elsewhere.test/x");

  auto remove = read({"--remove-profile", "work"});
  ASSERT_TRUE(remove);
  EXPECT_EQ(std::get<RemoveProfile>(remove.value()).name, "work");

  EXPECT_TRUE(std::holds_alternative<ShowVersion>(read({"--version"}).value()));
  EXPECT_TRUE(std::get<RunApp>(read({"--hidden"}).value()).hidden);
  EXPECT_FALSE(std::get<RunApp>(plain.value()).hidden);
  // --autostart takes its value either joined with "=" or as the next argument, and on/off map to
  // the on flag.
  EXPECT_TRUE(std::get<SetStartAtLogin>(read({"--autostart=on"}).value()).on);
  EXPECT_FALSE(std::get<SetStartAtLogin>(read({"--autostart", "off"}).value()).on);
  auto help = read({"--help"});
  ASSERT_TRUE(help);
  const std::string& text = std::get<ShowHelp>(help.value()).text;
  // The help text must spell every option with its placeholder, so a renamed option has to be
  // renamed here too.
  for (const char* option : {"--help", "--version", "--profile=NAME", "--remove-profile=NAME", "--hidden",
                             "--autostart=on|off", "[ADDRESS]"}) {
    EXPECT_NE(text.find(option), std::string::npos) << option;
  }
  EXPECT_TRUE(std::holds_alternative<ShowHelp>(read({"-h"}).value()));
}

// Each failure must contain its phrase. The usage line is appended only for syntax errors (unknown
// option, missing argument), not when a value is rejected.
TEST(CommandLine, RefusalsSayWhy) {
  struct Case {
    std::vector<std::string> arguments;
    const char* says;
    bool usage;  // the help's usage line follows
  };
  const Case cases[] = {
      {{"--frobnicate"}, "Unknown option --frobnicate", true},
      {{"--profile"}, "Missing argument for --profile", true},
      {{"--profile", "a b"}, "is not a profile name", false},
      {{"--profile", ""}, "is not a profile name", false},
      {{"--profile", std::string(33, 'a')}, "is not a profile name", false},
      {{"--profile", "caf\xc3\xa9"}, "is not a profile name", false},
      {{"--profile", "../x"}, "is not a profile name", false},
      {{"--remove-profile", "a/b"}, "is not a profile name", false},
      {{"--autostart=yes"}, "--autostart takes on or off, not \"yes\"", false},
      {{"--autostart"}, "Missing argument for --autostart", true},
      {{"ftp://app.example.com/"}, "only http and https", false},
      {{"notes.txt"}, "is not an address", false},
      {{"https://app.example.com/a", "https://app.example.com/b"}, "only one address", false},
      // A bad profile name is refused even when the address goes elsewhere.
      {{"--profile", "x y", "https://elsewhere.test/"}, "is not a profile name", false},
  };
  for (const auto& c : cases) {
    auto result = read(c.arguments);
    ASSERT_FALSE(result) << c.says;
    EXPECT_NE(result.failure().find(c.says), std::string::npos) << result.failure();
    // Usage is detected as "\nUsage: ", so it must start a new line after the reason. "[OPTION"
    // then confirms it is the synopsis line.
    bool has_usage = result.failure().find("\nUsage: ") != std::string::npos;
    EXPECT_EQ(has_usage, c.usage) << result.failure();
    if (c.usage) {
      EXPECT_NE(result.failure().find("[OPTION"), std::string::npos) << result.failure();
    }
  }
}

}  // namespace
}  // namespace zorvane
