// The bridge's isolated script world: the only script that can post to the
// program's message handler. It forwards requests of its own window (never of
// a frame or another window) and posts the answer back.
(() => {
  'use strict';
  window.addEventListener('message', (gebeurtenis) => {
    const bericht = gebeurtenis.data;
    if (gebeurtenis.source !== window || !bericht || bericht.crewdesk !== 'verzoek') return;
    const id = bericht.id;
    let args = '{}';
    try {
      args = JSON.stringify(bericht.args ?? {});
    } catch (_) {
      args = '{}';
    }
    const antwoord = (velden) => window.postMessage(Object.assign({ crewdesk: 'antwoord', id }, velden), '*');
    window.webkit.messageHandlers.crewdesk
      .postMessage({ naam: String(bericht.naam), args })
      .then(
        (waarde) => antwoord({ ok: true, waarde }),
        (fout) => antwoord({ ok: false, fout: String((fout && fout.message) || fout) }),
      );
  });
})();
