'use strict';
// Shared by the pages of the demo application: the desktop marker, the
// title buttons, the pop-up buttons and the report channel to the server.

// Tell the server what this page saw; the stand-in's request log keeps it,
// which is where automated tests read it.
function meld(soort, data) {
  const query = new URLSearchParams({ soort, data: JSON.stringify(data === undefined ? null : data) });
  return fetch('/api/meld?' + query, { cache: 'no-store' }).catch(() => {});
}

function markering() {
  const m = window.__PELMORA_DESKTOP__;
  return m && typeof m === 'object' ? { version: String(m.version), platform: String(m.platform) } : null;
}

// Pop-ups of this application greet their opener; the opener answers.
function beantwoordPopups(gezien) {
  window.addEventListener('message', (e) => {
    if (e.origin !== location.origin || !e.data || e.data.soort !== 'hallo' || !e.source) {
      return;
    }
    e.source.postMessage({ soort: 'antwoord', van: location.pathname }, e.origin);
    meld('bericht-ontvangen', { van: e.data.van });
    gezien(e.data);
  });
}

(function () {
  const m = markering();
  const plek = document.getElementById('markering');
  if (plek) {
    plek.textContent = m ? `Geopend in Pelmora Crewdesk ${m.version} (${m.platform})` : 'Geopend in een gewone browser';
  }
  meld('marker', { pagina: location.pathname + location.search, markering: m });

  // The page's area in CSS pixels, at load and whenever it changes, with the
  // moment it was seen (reports can overtake each other on the way). A view
  // that was hidden while the page loaded gets its size without a resize
  // event, so the size is also looked at now and then.
  let maat = '';
  function meldMaat() {
    if (`${innerWidth}x${innerHeight}` === maat) {
      return;
    }
    maat = `${innerWidth}x${innerHeight}`;
    meld('maat', { pagina: location.pathname + location.search, breedte: innerWidth, hoogte: innerHeight,
                   t: performance.timeOrigin + performance.now() });
  }
  meldMaat();
  window.addEventListener('resize', meldMaat);
  setInterval(meldMaat, 100);

  for (const knop of document.querySelectorAll('[data-titel]')) {
    knop.addEventListener('click', () => { document.title = knop.dataset.titel; });
  }
  for (const knop of document.querySelectorAll('[data-open]')) {
    knop.addEventListener('click', () => {
      const venster = window.open(knop.dataset.open, knop.dataset.doel || '_blank', knop.dataset.kenmerken || '');
      meld('open', { url: knop.dataset.open, kenmerken: knop.dataset.kenmerken || '', venster: Boolean(venster) });
    });
  }
})();
