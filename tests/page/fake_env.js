// Injected into the start page before its own script runs. It plays the host
// program's bridge, holds the clock still so that countdowns and time limits
// run when a test says so, and records what the page does.
//
// The runner puts the case's settings in front of this file as
//   const CASE = { bridge, answers, language, now };
(function () {
  'use strict';

  const test = {
    calls: [],
    errors: [],
    answers: CASE.answers || {},
  };

  // --- clock: nothing runs until a test advances it -------------------------
  let now = CASE.now;
  let nextId = 1;
  const timers = new Map();

  function schedule(callback, delay, args, repeat) {
    const id = nextId++;
    const wait = Math.max(0, Number(delay) || 0);
    timers.set(id, { id, callback, args, due: now + wait, every: repeat ? Math.max(1, wait) : null });
    return id;
  }

  window.setTimeout = (callback, delay, ...args) => schedule(callback, delay, args, false);
  window.setInterval = (callback, delay, ...args) => schedule(callback, delay, args, true);
  window.clearTimeout = (id) => { timers.delete(id); };
  window.clearInterval = (id) => { timers.delete(id); };
  Date.now = () => now;

  function nextDue(end) {
    let first = null;
    for (const timer of timers.values()) {
      if (timer.due <= end && (first === null || timer.due < first.due)) {
        first = timer;
      }
    }
    return first;
  }

  // Runs every timer that falls due within `ms`, in time order, then sets
  // the clock to the end. Timers set meanwhile run too if they fall due.
  test.advance = (ms) => {
    const end = now + ms;
    for (let runs = 0; runs < 100000; runs++) {
      const timer = nextDue(end);
      if (timer === null) {
        break;
      }
      now = timer.due;
      if (timer.every === null) {
        timers.delete(timer.id);
      } else {
        timer.due += timer.every;
      }
      try {
        timer.callback(...timer.args);
      } catch (error) {
        test.errors.push('timer: ' + String(error));
      }
    }
    now = end;
  };

  // What is still scheduled: time until due, and the period of intervals.
  test.timers = () => [...timers.values()].map((timer) => ({ in: timer.due - now, every: timer.every }));

  // --- the host's bridge ------------------------------------------------------
  if (CASE.bridge) {
    window.__CREWDESK__ = {
      invoke(naam, args) {
        test.calls.push({ naam, args: JSON.parse(JSON.stringify(args === undefined ? null : args)) });
        const answer = test.answers[naam];
        if (answer === undefined) {
          return Promise.reject('unknown command ' + naam);
        }
        if ('reject' in answer) {
          return Promise.reject(answer.reject);
        }
        return Promise.resolve(answer.value);
      },
    };
  }

  // --- the browser's language -------------------------------------------------
  if ('language' in CASE) {
    Object.defineProperty(Navigator.prototype, 'language', {
      configurable: true,
      get: () => CASE.language,
    });
  }

  window.addEventListener('error', (event) => { test.errors.push('error: ' + String(event.message)); });
  window.addEventListener('unhandledrejection', (event) => {
    test.errors.push('unhandled rejection: ' + String(event.reason));
  });

  Object.defineProperty(window, '__test', { value: test });
})();
