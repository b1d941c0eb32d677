// Start-up time (process start to the start page's load event, as WebDriver's new-session
// request reports it) and summed memory (PSS of the program and its WebKit processes one
// second after load), for the shell and for a bare WebKitGTK program serving the same page.
// Usage (under Xvfb): node startup.mjs <shell binary> <bare binary> <page folder> [runs]

import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';

import { Shell } from '../tests/window/harness.mjs';

const [shellBinary, bareBinary, pageFolder, runsText = '10'] = process.argv.slice(2);
const runs = Number(runsText);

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

function pssKiB(pid) {
  let total = 0;
  const pending = [pid];
  while (pending.length) {
    const next = pending.pop();
    try {
      const rollup = readFileSync(`/proc/${next}/smaps_rollup`, 'utf8');
      total += Number(/^Pss:\s+(\d+)/m.exec(rollup)[1]);
    } catch {}
    pending.push(...children(next));
  }
  return total;
}

async function measure(program, args) {
  const times = [];
  const memory = [];
  for (let i = 0; i < runs; ++i) {
    const started = performance.now();
    const shell = await Shell.launch({ program, args });
    times.push(performance.now() - started);
    await sleep(1000);
    memory.push(pssKiB(shell.pid) / 1024);
    await shell.close();
  }
  return { times, memory };
}

function summary(values, unit) {
  const sorted = [...values].sort((a, b) => a - b);
  const median = sorted[Math.floor(sorted.length / 2)];
  return `min ${sorted[0].toFixed(1)} / median ${median.toFixed(1)} / max ${sorted.at(-1).toFixed(1)} ${unit}`;
}

const bare = await measure(bareBinary, [join(pageFolder, 'index.html'), join(pageFolder, 'favicon.ico')]);
const shell = await measure(shellBinary, []);
for (const [name, result] of [['bare WebKitGTK', bare], ['tarnivo', shell]]) {
  console.log(`${name.padEnd(15)} start to load: ${summary(result.times, 'ms')}`);
  console.log(`${''.padEnd(15)} PSS after 1 s: ${summary(result.memory, 'MiB')}`);
}
const ratio = (a, b) => ((a / b - 1) * 100).toFixed(1);
const med = (v) => [...v].sort((a, b) => a - b)[Math.floor(v.length / 2)];
console.log(`tarnivo vs bare: start ${ratio(med(shell.times), med(bare.times))} %, memory ${ratio(med(shell.memory), med(bare.memory))} %`);
