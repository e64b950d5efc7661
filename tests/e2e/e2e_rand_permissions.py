#!/usr/bin/python3
"""A page of the application host asks for every permission a page can ask
for: location, notifications, camera and microphone, reading the clipboard.
Each request is refused, and nothing is shown for it: no notification, no
window, no dialog.

Runs inside tools/sandbox/run-in-sandbox.sh with the stand-in running.
"""

import os
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.dont_write_bytecode = True

from e2e_rand_helpers import ClientTestCase, wait_report, window_title  # noqa: E402

# Each request reports how it ended; a request an engine build lacks reports
# "afwezig". Whatever happens, none may report "toegestaan".
ASKING_PAGE = """<!doctype html><title>Rechten</title><p>Rechten</p>
<script src="/static/app.js"></script>
<script>
  const uit = {};
  const verwacht = ['locatie', 'meldingen', 'camera', 'klembord'];
  function klaar(naam, waarde) {
    uit[naam] = String(waarde);
    if (verwacht.every((n) => n in uit)) meld('rechten', uit);
  }
  function vraag(naam, doe) {
    try { doe(); } catch (e) { klaar(naam, 'fout ' + e.name); }
  }
  vraag('locatie', () => navigator.geolocation.getCurrentPosition(
      () => klaar('locatie', 'toegestaan'), (e) => klaar('locatie', e.code === 1 ? 'geweigerd' : 'fout ' + e.code)));
  vraag('meldingen', () => typeof Notification === 'undefined' ? klaar('meldingen', 'afwezig')
      : Notification.requestPermission().then((p) => klaar('meldingen', p === 'granted' ? 'toegestaan' : p)));
  vraag('camera', () => !navigator.mediaDevices ? klaar('camera', 'afwezig')
      : navigator.mediaDevices.getUserMedia({ video: true, audio: true })
          .then(() => klaar('camera', 'toegestaan'), (e) => klaar('camera', e.name)));
  vraag('klembord', () => !navigator.clipboard ? klaar('klembord', 'afwezig')
      : navigator.clipboard.readText().then(() => klaar('klembord', 'toegestaan'), (e) => klaar('klembord', e.name)));
</script>"""

class Permissions(ClientTestCase):
    def test_every_permission_a_page_asks_for_is_refused_without_a_word(self):
        self.c.set_routes(**{"/rechten": {
            "content_type": "text/html; charset=utf-8", "headers": {"Cache-Control": "no-store"},
            "body": ASKING_PAGE}})
        mark = self.c.mark()
        notes = len(self.c.session.notifications.notifications())
        windows = self.c.roles()
        self.c.act("link", "/rechten")
        self.c.wait_title(window_title("Rechten"))
        answers = wait_report("rechten", lambda r: True, since=mark[0])
        self.assertEqual(answers["locatie"], "geweigerd")
        self.assertEqual(answers["meldingen"], "denied")
        self.assertIn(answers["klembord"], ("NotAllowedError", "afwezig"), answers)
        # Without a camera or microphone in the sandbox the engine may refuse
        # before it asks; only a granted request is wrong.
        self.assertNotIn("toegestaan", answers.values(), answers)
        self.assertEqual(len(self.c.session.notifications.notifications()), notes, "something was shown")
        self.assertEqual(self.c.roles(), windows, "a window appeared")
        self.assertEqual(self.c.handed_over_since(mark), [])
        self.c.set_routes()

if __name__ == "__main__":
    unittest.main(verbosity=2)
