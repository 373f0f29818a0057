"""The asset bundle: served under the application's own scheme for a relative start page,
with content types, a plain 404, no way out of the bundle, and no way in for other sites."""
import time
import unittest

import harness
from harness import page

ASSET_ORIGIN = "zorvane://localhost"


class AssetTest(harness.AppTest):
    variant = "assets"  # url "index.html", url_type "local"; its bundle is tests/e2e/assets/

    def test_relative_start_page_shows_the_bundle(self):
        # After reporting, the bundled page moves on to a page of the wrapped site, which tries
        # to frame and fetch a bundled page: the asset scheme is local, so it must fail.
        self.server.route("/reach-bundle", page(f"""<iframe src="{ASSET_ORIGIN}/framed.html"></iframe><script>
          fetch('{ASSET_ORIGIN}/index.html').then(r => report('fetched', r.status), e => report('fetched', 'blocked'));
        </script>"""))
        self.start_app()
        seen = self.wait_report("asset")
        self.assertEqual(seen["href"], f"{ASSET_ORIGIN}/index.html")
        self.assertEqual((seen["charset"], seen["content_type"]), ("UTF-8", "text/html"))
        self.assertTrue(seen["text"], "the page's UTF-8 text")
        self.assertEqual(seen["styled"], "rgb(1, 2, 3)", "the style sheet applies")
        self.assertEqual(seen["json"], {"status": 200, "type": "application/json", "text": '{"bundled": true}\n'})
        # Stored compressed in the program, served whole.
        self.assertEqual(seen["big"], {"status": 200, "type": "text/plain", "length": 28800,
                                       "last": "line 0400 of the bundled text file, repeated so that it compresses well"})
        self.assertEqual(seen["missing"]["status"], 404)
        self.assertEqual(seen["folder"]["status"], 200, "a folder path serves its index.html")
        self.assertIn("sub folder", seen["folder"]["text"])
        self.assertEqual(seen["encoded_escape"]["status"], 403)
        self.assertEqual(seen["dot_dot"]["status"], 404, "dot segments resolve inside the bundle")
        self.assertIs(seen["bridge"], False, "an asset page may use the bridge")

        self.assertEqual(self.wait_report("fetched"), "blocked")
        time.sleep(1.5)
        self.assertFalse(self.server.has_report("framed"), "a web page framed a bundled page")

    def test_relative_url_under_url_type_web(self):
        self.start_app(variant="assets_web")
        self.assertEqual(self.wait_report("asset-web"), {"href": f"{ASSET_ORIGIN}/sub/page.html", "bridge": False})


if __name__ == "__main__":
    unittest.main()
