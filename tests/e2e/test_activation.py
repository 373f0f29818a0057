"""Activation tokens: the token of a second start (XDG_ACTIVATION_TOKEN, as a Wayland launcher
sets it) and of a notification click (the platform data of the desktop's ActivateAction) reach
the window the running instance presents; on X11 GTK puts it on the window as
_NET_STARTUP_ID, where it can be read."""
import subprocess
import unittest

import harness
from harness import page, wait_until

APPLICATION_ID = "com.kova._675437"


class ActivationTest(harness.AppTest):
    def startup_id(self, window):
        out = self.display.run("xprop", "-id", window, "_NET_STARTUP_ID", check=False).stdout
        return out.split("=", 1)[1].strip().strip('"') if "=" in out else None

    def test_the_token_of_a_second_start_and_of_a_notification_click_reaches_the_window(self):
        bus = self.session_bus()
        self.server.route("/start", page("<p>app</p>"))
        first = self.start_app(env=bus.env())
        window = first.window()

        second = self.start_app(env={**bus.env(), "XDG_ACTIVATION_TOKEN": "second-start-token"})
        self.assertEqual(second.wait_exit(), 0)
        wait_until(lambda: self.startup_id(window) == "second-start-token", message="the second start's token")

        # A click on a notification the page no longer shows, as the desktop's notification
        # service reports it: the action with the service's token in the platform data.
        subprocess.run(["gdbus", "call", "--session", "--dest", APPLICATION_ID,
                        "--object-path", "/" + APPLICATION_ID.replace(".", "/"),
                        "--method", "org.freedesktop.Application.ActivateAction", "notification-clicked",
                        "[<'gone'>]", "{'activation-token': <'notification-token'>}"],
                       env={"PATH": "/usr/bin:/bin", **bus.env()}, check=True, capture_output=True, timeout=30)
        wait_until(lambda: self.startup_id(window) == "notification-token", message="the click's token")
        self.assertTrue(first.alive())


if __name__ == "__main__":
    unittest.main()
