"""Addresses the web view cannot show, and the context menu's link entries, in the real program:
mail and telephone addresses reach the default handler whichever way the page asks for them,
other schemes go nowhere, and the page stays where it was. Pages are driven as driving.py
describes."""
import unittest

from driving import DrivenAppTest, driven_page, link_page
from harness import ORIGIN, OTHER_ORIGIN, page


class RoutingTest(DrivenAppTest):
    def test_mail_and_telephone_addresses_go_to_their_handler_and_the_page_stays(self):
        # Pages act once loaded, as sites do: a navigation the engine refuses while a document is
        # still being parsed ends its parsing there.
        on_load = "<script>window.addEventListener('load', () => { %s });</script>"
        self.server.route("/frame", page(on_load % "location.href = 'mailto:frame@example.com';"))
        cases = [
            # name, page body, clicked (else the page acts by itself), addresses opened outside
            ("mailto link", link_page("mailto:someone@example.com?subject=Hi%20there"), True,
             ["mailto:someone@example.com?subject=Hi%20there"]),
            ("tel link", link_page("tel:+1-555-0100"), True, ["tel:+1-555-0100"]),
            ("tel link asking for a new window", link_page("tel:+1-555-0101", target="_blank"), True,
             ["tel:+1-555-0101"]),
            ("script", driven_page(on_load % "location.href = 'tel:+15550102';"), False, ["tel:+15550102"]),
            ("form", driven_page('''<form id="f" action="mailto:form@example.com" method="get">
                <input name="body" value="hello"></form>''' + on_load % "f.submit();"), False,
             ["mailto:form@example.com?body=hello"]),
            ("frame", driven_page('<iframe src="/frame"></iframe>'), False, ["mailto:frame@example.com"]),
            ("link of another scheme", link_page("slack://open?team=T1"), True, []),
            ("script going to another scheme", driven_page(on_load % "location.href = 'ftp://127.0.0.1/x';"), False,
             []),
        ]
        app = self.start_app()
        self.wait_report("shown")
        for number, (name, body, clicked, opened) in enumerate(cases):
            with self.subTest(name):
                path = f"/scheme/{number}"
                self.server.route(path, body)
                if clicked:
                    self.go(ORIGIN + path)
                    self.mark()
                    self.click(app)
                else:
                    self.mark()  # before the page acts
                    self._marks["shown"] = self.go(ORIGIN + path)
                self.check_outcome(name, opened=opened)

    def test_open_link_from_the_context_menu_follows_the_routing(self):
        # The keyboard's context-menu key on a focused link; the entries on a link are Open
        # Link, Open Link in Browser, then the download and copy entries.
        self.server.route("/elsewhere", driven_page("<p>elsewhere</p>"))
        self.server.route("/here", driven_page("<p>here</p>"))
        elsewhere = f"{OTHER_ORIGIN}/elsewhere"
        here = f"{ORIGIN}/here"
        cases = [
            # name, link, menu keys, expected outcome
            ("Open Link to another host", elsewhere, ["Down", "Return"], {"opened": [elsewhere]}),
            ("Open Link in Browser", elsewhere, ["Down", "Down", "Return"], {"opened": [elsewhere]}),
            ("Open Link of the page's host", here, ["Down", "Return"], {"navigated": here}),
            ("Open Link in Browser of the page's host", here, ["Down", "Down", "Return"], {"opened": [here]}),
            ("Open Link to a mail address", "mailto:menu@example.com", ["Down", "Return"],
             {"opened": ["mailto:menu@example.com"]}),
        ]
        app = self.start_app()
        self.wait_report("shown")
        app.focus()
        for number, (name, href, keys, expected) in enumerate(cases):
            with self.subTest(name):
                path = f"/menu/{number}"
                self.server.route(path, driven_page(
                    f'<a id="link" href="{href}">the link</a><script>link.focus();</script>'))
                self.go(ORIGIN + path)
                self.mark()
                app.open_context_menu()
                app.key(*keys)
                self.check_outcome(name, **expected)


if __name__ == "__main__":
    unittest.main()
