/*
 * Checks a model of which notification backend GLib will use, and how that choice shapes the body
 * text. expected_notification_backend works from NotificationBackendFacts: a requested name,
 * GTK_USE_PORTAL, whether the process is sandboxed, whether the GTK notification service owns its
 * bus name, and whether GLib has already chosen. It gives nullopt while a fact it needs is
 * unknown. notification_body_for escapes the body when freedesktop may carry it.
 * note_gtk_service_owner records owner changes, and notification_backend_settled tells whether the
 * outcome is fixed.
 */
#include <gtest/gtest.h>

#include "core/notification_backend.h"

namespace zorvane {
namespace {

using Backend = NotificationBackend;

constexpr std::string_view markup = R"(<b>x</b> & <a href="http://e/">y</a>)";
// Only <, > and & are replaced; double quotes are left as written.
constexpr std::string_view escaped = R"(&lt;b&gt;x&lt;/b&gt; &amp; &lt;a href="http://e/"&gt;y&lt;/a&gt;)";

// Fills the first four members in the order the struct takes them; later members, such as chosen,
// keep their defaults.
NotificationBackendFacts known(bool sandboxed, bool gtk_service_owned, std::string requested = {},
                               bool portal_requested = false) {
  return {std::move(requested), portal_requested, sandboxed, gtk_service_owned};
}

TEST(NotificationBackend, FollowsGlibsChoice) {
  struct Case {
    const char* what;
    NotificationBackendFacts facts;
    std::optional<Backend> expected;
  };
  // An explicit freedesktop request wins outright. A gtk request holds only while the GTK service
  // is owned, and a portal request does not force the portal outside a sandbox. Otherwise a
  // sandbox or GTK_USE_PORTAL gives the portal, then an owned GTK service gives gtk, then
  // freedesktop. An unknown name is ignored.
  const Case cases[] = {
      {"no GTK service: freedesktop", known(false, false), Backend::freedesktop},
      {"the GTK service on the bus", known(false, true), Backend::gtk},
      {"a sandbox uses the portal", known(true, false), Backend::portal},
      {"the portal comes before the GTK service", known(true, true), Backend::portal},
      {"GTK_USE_PORTAL outside a sandbox", known(false, true, "", true), Backend::portal},
      {"freedesktop asked for, over the GTK service", known(false, true, "freedesktop"), Backend::freedesktop},
      {"freedesktop asked for, in a sandbox", known(true, true, "freedesktop"), Backend::freedesktop},
      {"gtk asked for without its service", known(true, false, "gtk"), Backend::portal},
      {"gtk asked for, in a sandbox", known(true, true, "gtk"), Backend::gtk},
      {"portal asked for outside a sandbox", known(false, true, "portal"), Backend::gtk},
      {"an unknown name changes nothing", known(false, true, "bogus"), Backend::gtk},
      {"nothing known yet", {}, std::nullopt},
      {"the bus has not answered", {"", false, false, std::nullopt}, std::nullopt},
      {"the sandbox not looked at yet", {"", false, std::nullopt, true}, std::nullopt},
      // Facts that cannot change the outcome need not be known.
      {"GTK_USE_PORTAL, nothing else known", {"", true, std::nullopt, std::nullopt}, Backend::portal},
      {"freedesktop asked for, nothing known",
       {"freedesktop", false, std::nullopt, std::nullopt},
       Backend::freedesktop},
  };
  for (const Case& c : cases) EXPECT_EQ(expected_notification_backend(c.facts), c.expected) << c.what;
}

TEST(NotificationBackend, BodyMarkupIsEscapedExactlyWhenFreedesktopMayCarryIt) {
  EXPECT_EQ(notification_body_for(known(false, false), markup), escaped);
  // Existing entities are escaped again, so &amp; becomes &amp;amp;, and each repeated character
  // is replaced on its own.
  EXPECT_EQ(notification_body_for(known(false, false), "a && b <<>> &amp;"),
            "a &amp;&amp; b &lt;&lt;&gt;&gt; &amp;amp;");
  // Quotes and non-ASCII text pass unchanged.
  EXPECT_EQ(notification_body_for(known(false, false), "plain 'text' \"quoted\" é"), "plain 'text' \"quoted\" é");
  // With the GTK service owned or inside a sandbox, the body is passed as given.
  EXPECT_EQ(notification_body_for(known(false, true), markup), markup);
  EXPECT_EQ(notification_body_for(known(true, false), markup), markup);
  // The freedesktop request overrides the owned GTK service, so the body is escaped.
  EXPECT_EQ(notification_body_for(known(false, true, "freedesktop"), markup), escaped);
  // Unknown is treated as the service that would act on the markup.
  EXPECT_EQ(notification_body_for({}, markup), escaped);
}

TEST(NotificationBackend, GlibKeepsTheBackendItPickedFirst) {
  // The GTK service appears after the first notification: GLib still uses freedesktop.
  NotificationBackendFacts facts = known(false, false);
  // chosen marks that GLib has picked, which fixes the outcome at the owner known then.
  facts.chosen = true;
  EXPECT_TRUE(notification_backend_settled(facts));
  // The change is recorded, but the settled backend stays freedesktop.
  note_gtk_service_owner(facts, true);
  EXPECT_EQ(expected_notification_backend(facts), Backend::freedesktop);

  // And the other way round: it leaves the bus after GLib picked it.
  facts = known(false, true);
  facts.chosen = true;
  note_gtk_service_owner(facts, false);
  EXPECT_EQ(expected_notification_backend(facts), Backend::gtk);

  // Until GLib picks, the latest owner counts.
  facts = known(false, false);
  // Before a choice, each call replaces the owner, so only the last report decides.
  note_gtk_service_owner(facts, true);
  EXPECT_FALSE(notification_backend_settled(facts));
  note_gtk_service_owner(facts, false);
  note_gtk_service_owner(facts, true);
  EXPECT_EQ(expected_notification_backend(facts), Backend::gtk);

  // Sent before the bus answered: the first answer tells what GLib saw, later ones do not.
  facts = NotificationBackendFacts{"", false, false, std::nullopt, true};
  // chosen is set while the owner is unknown, so nothing is fixed yet.
  EXPECT_FALSE(notification_backend_settled(facts));
  note_gtk_service_owner(facts, true);
  EXPECT_TRUE(notification_backend_settled(facts));
  // This second report comes after the outcome was fixed, so gtk stays.
  note_gtk_service_owner(facts, false);
  EXPECT_EQ(expected_notification_backend(facts), Backend::gtk);
}

}  // namespace
}  // namespace zorvane
