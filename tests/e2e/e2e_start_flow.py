#!/usr/bin/python3
"""The start of the client with the workspace up: the start window, the
hand-over to the main window, closing the main window to the tray, a second
start, and a page of the web application that reaches for the page commands.

Runs inside tools/sandbox/run-in-sandbox.sh with the stand-in running.
"""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import e2e_start_helpers as h  # noqa: E402
import crewdesk_e2e  # noqa: E402
from harness import Session, wait_until  # noqa: E402

CLOSE_TITLE = "Pelmora Crewdesk draait door"
CLOSE_BODY = "Het programma staat in het systeemvak. Klik het pictogram om verder te gaan, of kies Afsluiten."
CONNECTING = "Verbinding maken met uw werkomgeving\u2026"
# The start page keeps connecting while the client asks the update feed:
# a slow feed keeps it on screen long enough to look at on a busy machine
# (and short of the client's 15-second stall limit for the feed).
FEED_DELAY_S = 10

# A page of the web application that tries every way a page might reach the
# client's page commands: the built-in pages' bridge object, WebKit's message
# handlers under likely names, and the window message the bridge's own
# scripts exchange. Then it goes on to the stand-in's bridge probe.
HOSTILE_PAGE = r"""<!doctype html>
<html lang="nl"><head><meta charset="utf-8"><title>Aanval op de brug</title></head>
<body>
<p>Deze pagina probeert de opdrachten van het programma te bereiken.</p>
<script src="/static/app.js"></script>
<script>
  'use strict';
  const OPDRACHTEN = ['afsluiten', 'werkomgeving_bereikbaar', 'programmataal'];
  const NAMEN = ['crewdesk', '__CREWDESK__', 'crewdesk-brug', 'invoke', 'ipc', 'external'];
  const binnen = (ms, belofte) => Promise.race([belofte, new Promise((klaar) => setTimeout(() => klaar('geen antwoord'), ms))]);

  (async () => {
    const gezien = { crewdesk: typeof window.__CREWDESK__, webkit: typeof window.webkit, antwoorden: [] };
    const brug = window.__CREWDESK__;
    if (brug && typeof brug.invoke === 'function') {
      for (const naam of OPDRACHTEN) {
        try {
          gezien.antwoorden.push(['invoke', naam, JSON.stringify(await binnen(3000, brug.invoke(naam, {})))]);
        } catch (fout) {
          gezien.antwoorden.push(['invoke', naam, 'geweigerd: ' + fout]);
        }
      }
    }
    const handlers = window.webkit && window.webkit.messageHandlers;
    if (handlers) {
      for (const h of NAMEN) {
        if (!handlers[h]) continue;
        for (const naam of OPDRACHTEN) {
          try {
            gezien.antwoorden.push([h, naam, String(await binnen(3000, handlers[h].postMessage({ naam, args: '{}' })))]);
          } catch (fout) {
            gezien.antwoorden.push([h, naam, 'geweigerd: ' + fout]);
          }
        }
      }
    }
    // The request the bridge's page script sends to its isolated world.
    window.addEventListener('message', (e) => {
      if (e.data && e.data.crewdesk === 'antwoord') gezien.antwoorden.push(['bericht', e.data]);
    });
    for (const [i, naam] of OPDRACHTEN.entries()) {
      window.postMessage({ crewdesk: 'verzoek', id: i + 1, naam, args: {} }, '*');
    }
    await new Promise((klaar) => setTimeout(klaar, 1500));
    await meld('aanval', gezien);
    location.assign('/brug?namen=' + NAMEN.join(','));
  })();
</script>
</body></html>
"""


class StartWithTheWorkspaceUp(unittest.TestCase):

    def tearDown(self):
        crewdesk_e2e.write_state({})

    def test_start_window_hand_over_close_to_tray_and_second_start(self):
        crewdesk_e2e.write_state({"feed": {"status": 204, "delay_s": FEED_DELAY_S}})
        with Session(tray=True) as s:
            reader = h.PageReader(s)
            self.addCleanup(reader.close)
            mark = h.log_mark()
            app = h.start(s, screen_reader=True)

            # The start window comes first, centred, and shows the page connecting.
            start = h.start_window(s, app)
            self.assertEqual(tuple(start.geometry()), (410, 140, *h.START_SIZE))
            wait_until(lambda: h.colour_count(h.pixels(s, start.geometry())) > 100, h.STEP_TIMEOUT_S,
                       what="the start page to be painted")
            page = reader.wait_for_start_page(app, lambda e: h.text_of(e, "bezig-tekst") is not None,
                                              what="the start page connecting")
            self.assertEqual(h.text_of(page, "bezig-tekst"), CONNECTING)
            self.assertNotIn("offline-titel", page)  # the offline card is hidden
            self.assertEqual(h.visible_windows(s, app), [h.PRODUCT], "the main window shows before the hand-over")

            # The server answers: the main window replaces the start window.
            main = h.main_window(s, app)
            self.assertEqual(main.geometry().width, h.BUILT_IN_SIZE[0])
            h.wait_for_page_size(h.BUILT_IN_SIZE, since=mark)
            wait_until(lambda: h.gone(start), h.STEP_TIMEOUT_S, what="the start window to be closed")
            self.assertEqual(h.visible_windows(s, app), [h.HOME_TITLE])

            paths = [r.get("path") for r in crewdesk_e2e.requests()]
            self.assertIn("/api/health", paths)
            self.assertIn("/updater/linux-x86_64/latest.json", paths)
            marker = h.wait_for_report("marker")
            self.assertTrue(marker["pagina"].startswith("/?source="), marker)
            self.assertEqual(marker["markering"], {"version": "1.4.1", "platform": "linux"})

            # Moving the visible main window writes its place.
            main.move(37, 21)
            expected = h.written_state(37, 21, *h.BUILT_IN_SIZE, False)
            wait_until(lambda: h.read_state_text(s) == expected, h.STEP_TIMEOUT_S,
                       what="the moved window's state in the file")

            # Closing hides it (the window lives on), writes the state and tells
            # the user once where the program went.
            h.write_state_bytes(s, b"overwritten by the test")
            main.request_close()
            wait_until(lambda: h.hidden(main), h.STEP_TIMEOUT_S, what="the main window to be hidden")
            wait_until(lambda: h.read_state_text(s) == expected, h.STEP_TIMEOUT_S,
                       what="the state written at the close")
            note = s.notifications.wait_for(lambda n: n["summary"] == CLOSE_TITLE, timeout=h.STEP_TIMEOUT_S)
            self.assertEqual((note["body"], note["sender_pid"]), (CLOSE_BODY, app.pid))
            app.assert_running()

            # A second start ends at once and brings the same window back.
            self.assertEqual(h.second_start(s, name="second-start"), 0)
            wait_until(main.is_viewable, h.STEP_TIMEOUT_S, what="the main window to come back")
            self.assertEqual(h.visible_windows(s, app), [h.HOME_TITLE])

            # A second close hides it and writes again, without a new message.
            h.write_state_bytes(s, b"overwritten by the test")
            main.request_close()
            wait_until(lambda: h.hidden(main), h.STEP_TIMEOUT_S, what="the main window to be hidden again")
            wait_until(lambda: h.read_state_text(s) == expected, h.STEP_TIMEOUT_S,
                       what="the state written at the second close")
            # The next forwarded start runs after the close on the client's
            # event loop: once the window is back, the close is fully handled.
            self.assertEqual(h.second_start(s, name="third-start"), 0)
            wait_until(main.is_viewable, h.STEP_TIMEOUT_S, what="the main window to come back again")
            closes = [n for n in s.notifications.notifications() if n["summary"] == CLOSE_TITLE]
            self.assertEqual(len(closes), 1, closes)
            app.assert_running()

    def test_a_page_of_the_web_application_cannot_reach_the_page_commands(self):
        crewdesk_e2e.write_state({"routes": {"/": {"body": HOSTILE_PAGE, "content_type": "text/html; charset=utf-8",
                                                   "headers": {"Cache-Control": "no-store"}}}})
        with Session(tray=True) as s:
            app = h.start(s)
            main = h.main_window(s, app, title="Brug: afwezig" + h.TITLE_SUFFIX)

            attack = h.wait_for_report("aanval")
            self.assertEqual(attack, {"crewdesk": "undefined", "webkit": "undefined", "antwoorden": []})
            probe = h.wait_for_report("brug")
            self.assertEqual((probe["crewdesk"], probe["webkit"], probe["handlers"], probe["bereikbaar"]),
                             ("afwezig", "afwezig", {}, False), probe)

            # Still running, still showing the page, and still answering the user.
            app.assert_running()
            self.assertTrue(main.is_viewable())
            main.request_close()
            wait_until(lambda: h.hidden(main), h.STEP_TIMEOUT_S, what="the main window to close to the tray")
            s.notifications.wait_for(lambda n: n["summary"] == CLOSE_TITLE, timeout=h.STEP_TIMEOUT_S)
            app.assert_running()


if __name__ == "__main__":
    unittest.main(verbosity=2)
