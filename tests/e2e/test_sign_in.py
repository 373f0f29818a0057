"""Signing in through another host with the default settings, in the real program: the window
sent to a provider (the test server under its second name) that sends it back with a code, and
the provider in a pop-up that posts the result to its opener and closes. Neither hands an
address to the default browser, loses the opener or leaves a window behind. Pages are driven
as driving.py describes."""
import unittest

import harness
from driving import DrivenAppTest, driven_page, link_page
from harness import ORIGIN, OTHER_ORIGIN, page

# The provider's page: a consent button over the whole page that sends the browser on with a
# code (a form, as providers have), and a report once it is shown.
PROVIDER = page("""<form action="/approve" method="get">
  <input type="hidden" name="client" value="zorvane-test">
  <button style="position:fixed;inset:0">Continue</button></form>
  <script>window.addEventListener('pageshow', () => report('provider', {address: location.href,
      opener: window.opener !== null}));</script>""")
CODE = "code=Zk3-9q&state=s1"


class SignInTest(DrivenAppTest):
    def setUp(self):
        super().setUp()
        self.server.route("/authorize", PROVIDER)

    def test_a_redirect_sign_in_comes_back_to_the_window(self):
        # The provider answers the consent with a redirect to the site's callback.
        callback = f"{ORIGIN}/callback?{CODE}"
        self.server.route("/approve", "", status=302, headers={"Location": callback})
        self.server.route("/callback", driven_page("<p>signed in</p>"))
        app = self.start_app()
        self.wait_report("shown")
        self.server.route("/signin", link_page(f"{OTHER_ORIGIN}/authorize?redirect_uri={ORIGIN}/callback"))
        self.go(f"{ORIGIN}/signin")
        self.mark()
        self.click(app)
        self.assertEqual(self.wait_report("provider")["address"],
                         f"{OTHER_ORIGIN}/authorize?redirect_uri={ORIGIN}/callback")
        self.click(app)
        self.check_outcome("redirect sign-in", navigated=callback)
        self.assertEqual(app.windows(), [app.window()])

    def test_a_popup_sign_in_posts_to_its_opener_and_closes(self):
        self.server.route("/opener", driven_page("""<button id="b" style="position:fixed;inset:0">sign in</button>
          <script>
            b.addEventListener('click', () => window.open('%s/authorize', 'signin', 'width=460,height=540'));
            window.addEventListener('message', (e) => report('message', {data: e.data, origin: e.origin}));
          </script>""" % OTHER_ORIGIN))
        cases = [
            # who posts the result: the provider's page itself, or the site's callback it redirects to
            ("the provider posts", OTHER_ORIGIN, page("""<script>
               window.opener.postMessage(location.search.slice(1), '%s'); window.close();</script>""" % ORIGIN)),
            ("the site's callback posts", ORIGIN, page("""<script>
               window.opener.postMessage(location.search.slice(1), location.origin); window.close();</script>""")),
        ]
        app = self.start_app()
        self.wait_report("shown")
        for number, (name, poster, done_page) in enumerate(cases, 1):
            with self.subTest(name):
                self.server.route("/done", done_page)
                self.server.route("/approve", "", status=302, headers={"Location": f"{poster}/done?{CODE}"})
                self.go(f"{ORIGIN}/opener")
                self.mark()
                self.click(app)
                popup = harness.wait_until(lambda: app.windows()[1:], 15, message="the pop-up")[0]
                self.assertTrue(self.wait_report("provider", count=number)["opener"])
                app.display.run("xdotool", "mousemove", "--window", popup, "100", "100", "click", "1")
                self.assertEqual(self.wait_report("message", count=number), {"data": CODE, "origin": poster})
                harness.wait_until(lambda: app.windows() == [app.window()], message="the pop-up closed")
                self.check_outcome(name)  # nothing went to the browser; the opener stayed


class EngineUserAgentTest(harness.AppTest):
    """An empty user agent in the settings, as scripts/new-app writes by default, is the engine's
    own: the real engine and its version, which sites read as Safari on Linux."""
    variant = "engine_user_agent"

    def test_an_empty_user_agent_is_the_engines_own(self):
        self.server.route("/start", page("<script>report('agent', navigator.userAgent)</script>"))
        self.start_app()
        agent = self.wait_report("agent")
        self.assertRegex(agent, r"^Mozilla/5\.0 \(X11; [^)]*Linux[^)]*\) AppleWebKit/[\d.]+ \(KHTML, like Gecko\) "
                                r"Version/[\d.]+ Safari/[\d.]+$")
        self.assertNotIn("Chrome", agent)
        sent = self.server.wait_request("/start")["headers"]["User-Agent"]
        self.assertEqual(sent, agent)


if __name__ == "__main__":
    unittest.main()
