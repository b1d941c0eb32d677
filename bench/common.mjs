// Helpers the window benchmarks share: statistics, process memory, and running code in a page.

import { readdirSync, readFileSync } from 'node:fs';

import { Shell } from '../tests/window/harness.mjs';

export function quantile(values, q) {
  const sorted = [...values].sort((a, b) => a - b);
  if (sorted.length === 0) return NaN;
  const at = (sorted.length - 1) * q;
  const low = Math.floor(at);
  return sorted[low] + (sorted[Math.min(low + 1, sorted.length - 1)] - sorted[low]) * (at - low);
}

export const median = (values) => quantile(values, 0.5);

// A against B from interleaved samples: the median of the ratios of the pairs, with the
// middle half of those ratios as its spread, so that slow stretches of a shared machine,
// which hit both members of a pair, cancel out.
export function pairedRatio(a, b) {
  const ratios = a.map((value, i) => value / b[i]);
  return { ratio: median(ratios), low: quantile(ratios, 0.25), high: quantile(ratios, 0.75) };
}

// Runs the body of an async function in the page; its value comes back, a throw comes back as
// { error }.
export function inPage(shell, body, ...args) {
  return shell.executeAsync(`const done = arguments[arguments.length - 1];
    (async () => { ${body} })().then(done, (e) => done({ error: String(e?.stack ?? e) }));`, ...args);
}

export async function inPageChecked(shell, body, ...args) {
  const result = await inPage(shell, body, ...args);
  if (result && typeof result === 'object' && 'error' in result) throw new Error(result.error);
  return result;
}

function children(pid) {
  const found = [];
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
      const ppid = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      if (ppid === pid) found.push(Number(entry));
    } catch {}
  }
  return found;
}

function rollup(pid, field) {
  try {
    const text = readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8');
    return Number(new RegExp(`^${field}:\\s+(\\d+)`, 'm').exec(text)[1]) / 1024;
  } catch {
    return 0;
  }
}

// Resident memory of the UI process alone, in MiB.
export const uiMemoryMiB = (pid) => rollup(pid, 'Rss');

// Proportional memory of a process and all its descendants (the web and network processes),
// in MiB.
export function treePssMiB(pid) {
  let total = 0;
  const pending = [pid];
  while (pending.length) {
    const next = pending.pop();
    total += rollup(next, 'Pss');
    pending.push(...children(next));
  }
  return total;
}

// A window for the benchmarks: their page scripts may run for minutes on a loaded machine,
// past the driver's default script time-out of 30 s.
export async function launch(options) {
  const shell = await Shell.launch(options);
  await shell.session('POST', '/timeouts', { script: 600000 });
  return shell;
}
