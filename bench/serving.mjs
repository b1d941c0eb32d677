// Serving the embedded files, end to end in the page, beside a bare WebKitGTK program that
// serves the same bytes uncompressed from memory: the memory the UI process keeps after a
// dozen loads of the page bundle, and the fetch time of the bundle and of a 10 MiB file.

import { setTimeout as sleep } from 'node:timers/promises';

import { inPageChecked, launch, median, pairedRatio, quantile, uiMemoryMiB } from './common.mjs';

const kFiles = [
  { path: '/bundle-9.js', size: 8969142, label: '9 MiB page bundle (8,969,142 bytes)' },
  { path: '/bundle-10.js', size: 10 * 1024 * 1024, label: '10 MiB file' },
];

let serial = 0;

// One fetch of the whole file; every address is new, so that no cache answers it. The probe
// tells the longest time the program's UI thread was held meanwhile.
async function fetchOnce(shell, file, held = []) {
  const result = await inPageChecked(shell, `const probe = async () =>
      (await (await fetch('probe://localhost/held')).json()).longest_us / 1000;
    await probe();
    const start = performance.now();
    const bytes = await (await fetch(arguments[0])).arrayBuffer();
    const ms = performance.now() - start;
    return { ms, size: bytes.byteLength, held: await probe() };`, `${file.path}?n=${++serial}`);
  if (result.size !== file.size) throw new Error(`${file.path}: ${result.size} bytes instead of ${file.size}`);
  held.push(result.held);
  return result.ms;
}

const digest = (shell, file) => inPageChecked(shell, `const bytes = await (await fetch(arguments[0])).arrayBuffer();
  return Array.from(new Uint8Array(await crypto.subtle.digest('SHA-256', bytes))).join(',');`, `${file.path}?n=${++serial}`);

// UI process memory after the first load and after twelve.
async function memoryOverLoads(shell, file) {
  await fetchOnce(shell, file);
  await sleep(1000);
  const first = uiMemoryMiB(shell.pid);
  for (let i = 1; i < 12; ++i) await fetchOnce(shell, file);
  await sleep(1000);
  return { first, twelfth: uiMemoryMiB(shell.pid) };
}

export async function servingFigures({ shellBinary, bareBinary, siteFolder, pairs }) {
  const shell = await launch({ program: shellBinary });
  const bare = await launch({ program: bareBinary, args: [siteFolder] });
  try {
    const rows = [];
    const shellMemory = await memoryOverLoads(shell, kFiles[0]);
    const bareMemory = await memoryOverLoads(bare, kFiles[0]);
    const growth = (m) => m.twelfth - m.first;
    const signed = (v) => `${v >= 0 ? '+' : ''}${v.toFixed(1)} MiB`;
    rows.push({
      figure: 'UI process memory: 12 loads of the bundle vs the first',
      shell: signed(growth(shellMemory)),
      bare: signed(growth(bareMemory)),
      difference: `${shellMemory.first.toFixed(0)} → ${shellMemory.twelfth.toFixed(0)} MiB`,
      goal: '≤ +10 MiB',
      met: growth(shellMemory) <= 10,
      samples: 'RSS 1 s after the 1st and the 12th load',
    });

    for (const file of kFiles)
      if ((await digest(shell, file)) !== (await digest(bare, file)))
        throw new Error(`${file.path}: the shell and the bare program serve different bytes`);
    const times = kFiles.map(() => ({ shell: [], bare: [] }));
    const held = { shell: [], bare: [] };
    for (let i = 0; i < 3; ++i) for (const file of kFiles) { await fetchOnce(shell, file); await fetchOnce(bare, file); }
    for (let i = 0; i < pairs; ++i) {
      for (const [at, file] of kFiles.entries()) {
        // The order inside a pair alternates, so neither side always runs right after the other.
        const order = i % 2 === 0 ? [['shell', shell], ['bare', bare]] : [['bare', bare], ['shell', shell]];
        for (const [name, target] of order) times[at][name].push(await fetchOnce(target, file, held[name]));
      }
    }
    for (const [at, file] of kFiles.entries()) {
      const ratio = pairedRatio(times[at].shell, times[at].bare);
      rows.push({
        figure: `page fetch of the ${file.label}, end to end`,
        shell: `${median(times[at].shell).toFixed(1)} ms`,
        bare: `${median(times[at].bare).toFixed(1)} ms`,
        ratio,
        goal: '≤ 1.10×',
        met: ratio.ratio <= 1.1,
        samples: `${pairs} interleaved pairs`,
      });
    }
    // A small file, fetched in batches since the page clock moves in 1 ms steps.
    const small = { shell: [], bare: [] };
    const smallBatch = (target) => inPageChecked(target, `const start = performance.now();
      for (let i = 0; i < 100; ++i) await (await fetch('/index.html?s=' + i + '-' + arguments[0])).arrayBuffer();
      return (performance.now() - start) / 100;`, ++serial);
    await smallBatch(shell);
    await smallBatch(bare);
    for (let i = 0; i < Math.max(4, pairs / 2); ++i) {
      const order = i % 2 === 0 ? [['shell', shell], ['bare', bare]] : [['bare', bare], ['shell', shell]];
      for (const [name, target] of order) small[name].push(await smallBatch(target));
    }
    rows.push({
      figure: 'page fetch of a small file (125 bytes), per fetch',
      shell: `${(median(small.shell) * 1000).toFixed(0)} µs`,
      bare: `${(median(small.bare) * 1000).toFixed(0)} µs`,
      ratio: pairedRatio(small.shell, small.bare),
      samples: `${small.shell.length} interleaved batch pairs of 100`,
    });

    const heldText = (values) => `${median(values).toFixed(1)} ms (max ${Math.max(...values).toFixed(1)})`;
    rows.push({
      figure: 'the 9 and 10 MiB page fetches: longest time the UI thread is held',
      shell: heldText(held.shell),
      bare: heldText(held.bare),
      goal: '≤ 16 ms',
      met: quantile(held.shell, 0.95) <= 16,
      samples: `${held.shell.length} fetches each, main-loop probe; met: 95 % of them`,
    });
    return rows;
  } finally {
    await shell.close();
    await bare.close();
  }
}
