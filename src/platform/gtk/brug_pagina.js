// The page side of the bridge between a built-in page and the program. It is
// injected only into top-level documents of the local asset origin. It holds no
// channel to the program itself: requests travel as window messages to the
// bridge's isolated script world, which alone can reach the program.
(() => {
  'use strict';
  let volgende = 0;
  const wachtend = new Map();

  window.addEventListener('message', (gebeurtenis) => {
    const bericht = gebeurtenis.data;
    if (gebeurtenis.source !== window || !bericht || bericht.crewdesk !== 'antwoord') return;
    const wacht = wachtend.get(bericht.id);
    if (!wacht) return;
    wachtend.delete(bericht.id);
    if (bericht.ok) {
      wacht.resolve(bericht.waarde);
    } else {
      wacht.reject(new Error(String(bericht.fout)));
    }
  });

  Object.defineProperty(window, '__CREWDESK__', {
    value: Object.freeze({
      invoke(naam, args) {
        return new Promise((resolve, reject) => {
          volgende += 1;
          wachtend.set(volgende, { resolve, reject });
          window.postMessage({ crewdesk: 'verzoek', id: volgende, naam: String(naam), args: args ?? {} }, '*');
        });
      },
    }),
  });
})();
