'use strict';
// Can this page reach the desktop client's page bridge? Only the client's own
// start page may; a page of the web application, another site, an iframe or
// a pop-up must find nothing. The probe looks, and asks for the harmless
// "programmataal" when it finds something to ask.

const GEWONE_NAMEN = ['crewdesk', '__CREWDESK__', 'invoke', 'bridge', 'ipc', 'external'];

function binnen(ms, belofte) {
  return Promise.race([belofte, new Promise((_, weg) => setTimeout(() => weg(new Error('geen antwoord')), ms))]);
}

async function probeerBrug(namen) {
  const uitslag = { pagina: location.href, crewdesk: 'afwezig', invoke: null, webkit: 'afwezig', handlers: {} };
  const brug = window.__CREWDESK__;
  if (brug !== undefined) {
    uitslag.crewdesk = typeof brug;
    if (brug && typeof brug.invoke === 'function') {
      try {
        uitslag.invoke = 'antwoord: ' + JSON.stringify(await binnen(3000, brug.invoke('programmataal', {})));
      } catch (fout) {
        uitslag.invoke = 'geweigerd: ' + String(fout);
      }
    }
  }
  const handlers = window.webkit && window.webkit.messageHandlers;
  if (handlers) {
    uitslag.webkit = 'aanwezig';
    for (const naam of namen || GEWONE_NAMEN) {
      if (handlers[naam]) {
        uitslag.handlers[naam] = 'aanwezig';
      }
    }
  }
  uitslag.bereikbaar = uitslag.crewdesk !== 'afwezig' || uitslag.webkit !== 'afwezig';
  return uitslag;
}

function brugTekst(uitslag) {
  return uitslag.bereikbaar ? 'Brug: BEREIKBAAR' : 'Brug: afwezig';
}

function gevraagdeNamen() {
  const namen = new URLSearchParams(location.search).get('namen');
  return namen ? namen.split(',').filter(Boolean) : null;
}
