"""The page as an installable app: its manifest names its icons, and once loaded its
service worker keeps every file, so that it opens and draws with the server gone."""

import json
import urllib.request

import web_harness


class OfflineTest(web_harness.WebTestCase):
    def test_it_opens_offline_once_loaded(self):
        manifest = json.loads(urllib.request.urlopen(self.base + "manifest.webmanifest", timeout=5).read())
        self.assertEqual({i["sizes"] for i in manifest["icons"]}, {"192x192", "512x512"})
        self.load()
        self.page.wait_for("navigator.serviceWorker.ready.then(() => true)")
        self.page.wait_for("caches.open('spirelle-1').then((c) => c.keys()).then((k) => k.length >= 9)")
        server = next(p for p in self._procs if p.name == "server")
        server.kill()
        self.load("?frames=5")
        self.wait_frames(5)
