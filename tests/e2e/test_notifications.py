"""Notifications of the wrapped site on the desktop: sent to a fake notification service on a
private session bus with the page's title and body and the app's name and icon; a click
presents the window and reaches the page; closed by the page or left with it, withdrawn. A
body's markup is escaped for the freedesktop service only, which may read it as markup."""
import os
import unittest

import harness
from harness import page, wait_until, ORIGIN, OTHER_ORIGIN

IDENTIFIER = "com.kova.675437"
APPLICATION_ID = "com.kova._675437"

# The page notifies when the test lets it (`/go` answers "go"), so it can be made to do so at
# a chosen moment, even minimised, where timers run once a second.
NOTIFY_ON_GO = """<script>
const shown = [];
function notify(title, options) {
  const n = new Notification(title, options);
  shown.push(n);
  n.onshow = () => report('shown', title);
  n.onclick = () => report('clicked', title);
  n.onclose = () => report('closed', title);
  n.onerror = () => report('error', title);
  return n;
}
report('permission', Notification.permission);
// A slow answer lets the next tick ask again before the first has its answer: only one acts.
let went = false;
const poll = setInterval(async () => {
  if (await (await fetch('/go')).text() !== 'go' || went) return;
  went = true;
  clearInterval(poll);
  %s
}, 100);
</script>"""


class NotificationsTest(harness.AppTest):
    def setUp(self):
        super().setUp()
        self.go = False
        self.server.route_handler("/go", lambda handler: handler._send(
            200, {"Content-Type": "text/plain"}, b"go" if self.go else b""))
        self.bus = self.session_bus()

    def allow(self, *origins):
        """The user allowed these origins before (WebKit takes a request only from a user's
        action, so the answer is stored as the prompt bar would)."""
        folder = os.path.join(self.home, ".local", "share", IDENTIFIER)
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, "site-permissions"), "w") as f:
            f.writelines(f"allow notifications {origin}\n" for origin in origins)

    def start(self, on_go, extra="", allowed=(ORIGIN,), gtk_service=False):
        self.service = self.fake_notifications(self.bus, gtk=gtk_service)
        self.allow(*allowed)
        self.server.route("/start", page(NOTIFY_ON_GO % on_go + extra))
        app = self.start_app(env={**self.bus.env(), "G_MESSAGES_DEBUG": "zorvane-notifications"})
        app.window()
        self.assertEqual(self.wait_report("permission"), "granted")
        return app

    def test_a_notification_reaches_the_desktop_with_its_text_and_the_app_name_and_icon(self):
        self.start("notify('t', {body: 'b'}); notify('', {body: 'no title'});")
        self.go = True
        first = self.service.wait_call("Notify", summary="t")
        self.assertEqual(first["body"], "b")
        self.assertEqual(first["app_name"], "Zorvane")
        self.assertEqual(first["hints"].get("desktop-entry"), APPLICATION_ID)
        # Run from the build folder, the app's icon is not installed: a copy of it is shown.
        icon = os.path.join(self.home, ".cache", IDENTIFIER, "notification-icon.png")
        self.assertEqual(first["hints"].get("image-path"), icon)
        with open(icon, "rb") as shown, open(os.path.join(harness.REPO, "settings", "png", "icon_512.png"), "rb") as f:
            self.assertEqual(shown.read(), f.read())
        self.assertIn("default", first["actions"])
        # A page's notification without a title is headed with the app's name.
        self.assertEqual(self.service.wait_call("Notify", body="no title")["summary"], "Zorvane")
        self.wait_report("shown", count=2)
        self.assertEqual(sorted(self.server.reports["shown"]), ["", "t"])
        # Quitting takes them off the desktop: a click could reach no page.
        self.assertEqual(self.apps[0].stop(), 0)
        sent = sorted(call["id"] for call in self.service.calls("Notify"))
        wait_until(lambda: sorted(call["id"] for call in self.service.calls("CloseNotification")) == sent,
                   message=f"CloseNotification for {sent}")

    def test_markup_in_a_body_reaches_the_freedesktop_service_as_text(self):
        # No GTK notification service on the bus: GLib hands the body to a service that may
        # read markup, so the page's tags, links and ampersands arrive as entities.
        self.start("""notify('<b>t</b> & co', {body: '<b>x</b> & <a href="http://e/">y</a>'});""")
        self.go = True
        sent = self.service.wait_call("Notify")
        self.assertEqual(sent["body"], '&lt;b&gt;x&lt;/b&gt; &amp; &lt;a href="http://e/"&gt;y&lt;/a&gt;')
        self.assertEqual(sent["summary"], "<b>t</b> & co")  # a title is never markup

    def test_with_the_gtk_service_on_the_bus_a_body_reaches_it_as_typed(self):
        # As on GNOME: GLib uses the GTK service, which shows the body as text.
        self.start("""notify('<b>t</b>', {body: '<b>x</b> & <a href="http://e/">y</a>'});""", gtk_service=True)
        self.go = True
        sent = self.service.wait_call("AddNotification")
        self.assertEqual(sent["app_id"], APPLICATION_ID)
        self.assertEqual(sent["body"], '<b>x</b> & <a href="http://e/">y</a>')
        self.assertEqual(sent["title"], "<b>t</b>")
        self.assertEqual(self.service.calls("Notify"), [])

    def test_a_click_presents_the_window_closed_to_minimised_and_the_page_sees_it(self):
        app = self.start("notify('New mail', {body: 'From Ann'});")
        app.click_close_button()
        wait_until(lambda: "_NET_WM_STATE_HIDDEN" in app.net_wm_state(), message="minimised by the close button")
        self.go = True
        notification = self.service.wait_call("Notify", summary="New mail")
        self.service.click(notification["id"])
        self.assertEqual(self.wait_report("clicked"), "New mail")
        wait_until(lambda: "_NET_WM_STATE_HIDDEN" not in app.net_wm_state(), message="de-iconified")
        active = lambda: app.display.run("xdotool", "getactivewindow", check=False).stdout.strip()
        wait_until(lambda: active() == app.window(), message="the window is the active one")

    def test_a_notification_sent_while_minimised_by_the_close_button_arrives(self):
        app = self.start("notify('while away', {body: 'still here'});")
        app.click_close_button()
        wait_until(lambda: "_NET_WM_STATE_HIDDEN" in app.net_wm_state(), message="minimised by the close button")
        self.go = True
        self.assertEqual(self.service.wait_call("Notify", summary="while away", timeout=15)["body"], "still here")
        self.assertIn("_NET_WM_STATE_HIDDEN", app.net_wm_state())

    def test_closed_by_the_page_or_left_with_it_a_notification_is_withdrawn(self):
        self.server.route("/next", page("<script>report('next', 1)</script>"))
        self.start("""notify('kept', {});
                      const n = notify('closed', {});
                      n.addEventListener('show', () => n.close());
                      addEventListener('keydown', () => location.href = '/next');""")
        self.go = True
        closed = self.service.wait_call("Notify", summary="closed")
        kept = self.service.wait_call("Notify", summary="kept")
        self.service.wait_call("CloseNotification", id=closed["id"])
        self.assertEqual(self.wait_report("closed"), "closed")
        self.assertEqual(self.service.calls("CloseNotification"), [{"method": "CloseNotification", "id": closed["id"]}])
        # The page goes away: its notification goes with it.
        app = self.apps[0]
        app.focus()
        app.key("x")
        self.wait_report("next")
        self.service.wait_call("CloseNotification", id=kept["id"])

    def test_another_site_in_a_frame_shows_nothing_even_when_the_file_allows_it(self):
        self.server.route("/frame", page("""<script>
const n = new Notification('from the frame');
n.onshow = () => report('frame', 'shown');
n.onerror = () => { report('frame', 'error').then(() => report('frame', Notification.permission)); };
</script>"""))
        # An answer for another site, written by hand or kept from a build for another
        # domain, is not handed to the engine.
        self.start("notify('from the site', {});", f"<iframe src='{OTHER_ORIGIN}/frame'></iframe>",
                   allowed=(ORIGIN, OTHER_ORIGIN))
        self.assertEqual(self.wait_report("frame"), "error")
        self.assertNotEqual(self.wait_report("frame", count=2), "granted")
        self.go = True
        self.service.wait_call("Notify", summary="from the site")
        self.assertEqual([call["summary"] for call in self.service.calls("Notify")], ["from the site"])


if __name__ == "__main__":
    unittest.main()
