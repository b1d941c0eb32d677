// Bridge calls in the window of the benchmark build, beside bare custom-scheme requests in the
// same page (bare://localhost, answered by handlers with none of the shell's logic): a small
// invoke, an 8 MiB invoke with the time the UI thread is held, and events with many
// listeners on other events.

import { inPageChecked, launch, median, pairedRatio, quantile } from './common.mjs';

// Page code the figures share: the two small calls, and the probe of the UI thread.
const kPrelude = `
  const greet = (name) => __SHELL_INTERNALS__.invoke('greet', { name });
  const bareGreet = (name) => fetch('bare://localhost/greet', { method: 'POST',
    headers: { 'Content-Type': 'application/json' }, body: JSON.stringify({ name }) }).then((r) => r.json());
  const bareEcho = (payload) => fetch('bare://localhost/echo', { method: 'POST',
    headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(payload) }).then((r) => r.json());
  const held = async () => (await (await fetch('probe://localhost/held')).json()).longest_us / 1000;
  // The page clock moves in 1 ms steps: small calls are timed in batches.
  const batch = async (call, size) => {
    const start = performance.now();
    for (let i = 0; i < size; ++i) await call();
    return (performance.now() - start) / size;
  };
`;

async function smallInvoke(shell, pairs) {
  const greetTimes = [];
  const bareTimes = [];
  await inPageChecked(shell, `${kPrelude}
    for (let i = 0; i < 300; ++i) { await greet('x'); await bareGreet('x'); }`);
  // Several scripts, so that none runs into the driver's script time-out.
  for (let done = 0; done < pairs; done += 20) {
    const part = await inPageChecked(shell, `${kPrelude}
      const out = { greet: [], bare: [] };
      for (let i = 0; i < arguments[0]; ++i) {
        const calls = [['greet', () => greet('x')], ['bare', () => bareGreet('x')]];
        if ((arguments[1] + i) % 2) calls.reverse();
        for (const [name, call] of calls) out[name].push(await batch(call, 100));
      }
      return out;`, Math.min(20, pairs - done), done);
    greetTimes.push(...part.greet);
    bareTimes.push(...part.bare);
  }
  const ratio = pairedRatio(greetTimes, bareTimes);
  return {
    figure: 'invoke("greet", {name: "x"}) vs bare custom-scheme POST, per call',
    shell: `${(median(greetTimes) * 1000).toFixed(0)} µs`,
    bare: `${(median(bareTimes) * 1000).toFixed(0)} µs`,
    ratio,
    goal: '≤ 1.10× (aim 1.05×)',
    met: ratio.ratio <= 1.1,
    samples: `${pairs * 100} calls each, ${pairs} interleaved batch pairs of 100`,
  };
}

async function largeInvoke(shell, pairs) {
  const out = await inPageChecked(shell, `${kPrelude}
    const name = 'x'.repeat(8 * 1024 * 1024 - 16);
    const out = { invoke: [], bare: [], invokeHeld: [], bareHeld: [] };
    const expected = "Hello, " + name + "! You've been greeted from the shell!";
    for (let i = -1; i < arguments[0]; ++i) {
      const calls = [['invoke', async () => { if (await greet(name) !== expected) throw new Error('wrong greeting'); }],
                     ['bare', async () => { if ((await bareEcho({ name })).name.length !== name.length) throw new Error('wrong echo'); }]];
      if (i % 2) calls.reverse();
      for (const [kind, call] of calls) {
        await held();
        const start = performance.now();
        await call();
        const ms = performance.now() - start;
        const longest = await held();
        if (i < 0) continue;  // the first pair warms up
        out[kind].push(ms);
        out[kind + 'Held'].push(longest);
      }
    }
    return out;`, pairs);
  const ratio = pairedRatio(out.invoke, out.bare);
  return [
    {
      figure: '8 MiB invoke: round trip vs bare echo of the same bytes',
      shell: `${median(out.invoke).toFixed(0)} ms`,
      bare: `${median(out.bare).toFixed(0)} ms`,
      ratio,
      goal: '≤ 1.5×',
      met: ratio.ratio <= 1.5,
      samples: `${pairs} interleaved pairs`,
    },
    {
      figure: '8 MiB invoke: longest time the UI thread is held',
      shell: `${median(out.invokeHeld).toFixed(1)} ms (max ${Math.max(...out.invokeHeld).toFixed(1)})`,
      bare: `${median(out.bareHeld).toFixed(1)} ms (max ${Math.max(...out.bareHeld).toFixed(1)})`,
      goal: '≤ 16 ms',
      met: quantile(out.invokeHeld, 0.95) <= 16,
      samples: `${pairs} calls each, main-loop probe; met: 95 % of them`,
    },
  ];
}

// A fresh document of the start page; the old one's listeners go with it.
async function freshPage(shell) {
  await shell.session('POST', '/url', { url: 'shell://localhost/' });
}

async function eventsWithOtherListeners(shell, rounds, others) {
  const quiet = [];
  const crowded = [];
  let listenSeconds = 0;
  const emitBatches = (count) => inPageChecked(shell, `${kPrelude}
    let heard = null;
    await __SHELL__.event.listen('bench-target', () => heard());
    const stats = { listen: 0 };
    if (arguments[1] > 0) {
      const start = performance.now();
      for (let i = 0; i < arguments[1]; i += 500) {
        const chunk = [];
        for (let j = i; j < Math.min(i + 500, arguments[1]); ++j) chunk.push(__SHELL__.event.listen('bench-other-' + j, () => {}));
        await Promise.all(chunk);
      }
      stats.listen = (performance.now() - start) / 1000;
    }
    const emit = () => Promise.all([new Promise((resolve) => { heard = resolve; }), __SHELL__.event.emit('bench-target', 1)]);
    // A fresh page's first calls run slower while its scripts warm up.
    for (let i = 0; i < 300; ++i) await emit();
    stats.times = [];
    for (let b = 0; b < arguments[0]; ++b) stats.times.push(await batch(emit, 100));
    return stats;`, count, others);
  for (let round = 0; round < rounds; ++round) {
    // The order alternates, so that neither kind always runs on a page opened right after the
    // other's.
    for (const crowd of round % 2 ? [others, 0] : [0, others]) {
      await freshPage(shell);
      const stats = await emitBatches(8, crowd);
      (crowd ? crowded : quiet).push(...stats.times);
      listenSeconds += stats.listen;
    }
  }
  await freshPage(shell);
  const ratio = pairedRatio(crowded, quiet);
  return {
    figure: `emit to one listener, ${others.toLocaleString('en')} listeners on other events`,
    shell: `${median(crowded).toFixed(2)} ms`,
    bare: `${median(quiet).toFixed(2)} ms (none)`,
    ratio,
    goal: 'independent of them (≤ 1.10×)',
    met: ratio.ratio <= 1.1,
    samples: `${rounds} rounds of fresh pages, ${crowded.length} batches of 100 each; ${others.toLocaleString('en')} listens took ${(listenSeconds / rounds).toFixed(1)} s`,
  };
}

export async function bridgeFigures({ benchBinary, smallPairs, largePairs, eventRounds }) {
  const shell = await launch({ program: benchBinary });
  try {
    const rows = [await smallInvoke(shell, smallPairs)];
    rows.push(...(await largeInvoke(shell, largePairs)));
    rows.push(await eventsWithOtherListeners(shell, eventRounds, 30000));
    return rows;
  } finally {
    await shell.close();
  }
}
