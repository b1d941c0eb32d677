// Start-up time (process start to the start page's load event) and summed memory (PSS of the
// program and its WebKit processes one second after load), for the shipped shell and for the
// bare WebKitGTK program serving the same folder, launched in turn.

import { chmodSync, mkdtempSync, readFileSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';

import { findShellPid, Shell } from '../tests/window/harness.mjs';
import { median, pairedRatio, treePssMiB } from './common.mjs';

// The driver starts the program through this script, which notes the time first; the exec
// keeps the process id and the program's own command line.
function starter(folder) {
  const mark = join(folder, 'started');
  const script = join(folder, 'start.sh');
  writeFileSync(script, `#!/bin/sh\ndate +%s%N > '${mark}'\nexec "$@"\n`);
  chmodSync(script, 0o755);
  return { script, mark };
}

async function launchOnce(program, args, start) {
  const shell = await Shell.launch({ program: start.script, args: [program, ...args] });
  shell.pid = findShellPid(shell.dataHome, program);
  const loaded = await shell.execute(
    "const nav = performance.getEntriesByType('navigation')[0]; return performance.timeOrigin + nav.loadEventEnd;");
  const startedMs = Number(readFileSync(start.mark, 'utf8').trim()) / 1e6;
  await sleep(1000);
  const memory = treePssMiB(shell.pid);
  await shell.close();
  return { time: loaded - startedMs, memory };
}

export async function startupFigures({ shellBinary, bareBinary, pageFolder, runs }) {
  const start = starter(mkdtempSync(join(tmpdir(), 'tarnivo-bench-start-')));
  const shell = { time: [], memory: [] };
  const bare = { time: [], memory: [] };
  for (let i = 0; i < runs; ++i) {
    for (const [into, program, args] of [[bare, bareBinary, [pageFolder]], [shell, shellBinary, []]]) {
      const run = await launchOnce(program, args, start);
      into.time.push(run.time);
      into.memory.push(run.memory);
    }
  }
  return [
    {
      figure: 'start-up: process start to load event',
      shell: `${median(shell.time).toFixed(0)} ms`,
      bare: `${median(bare.time).toFixed(0)} ms`,
      ratio: pairedRatio(shell.time, bare.time),
      goal: '≤ 1.05×',
      met: pairedRatio(shell.time, bare.time).ratio <= 1.05,
      samples: `${runs} launches each, alternating`,
    },
    {
      figure: 'memory 1 s after load (PSS, all processes)',
      shell: `${median(shell.memory).toFixed(1)} MiB`,
      bare: `${median(bare.memory).toFixed(1)} MiB`,
      difference: `${(median(shell.memory) - median(bare.memory)) >= 0 ? '+' : ''}${(median(shell.memory) - median(bare.memory)).toFixed(1)} MiB`,
      goal: '≤ +2 MiB',
      met: median(shell.memory) - median(bare.memory) <= 2,
      samples: `${runs} launches each, alternating`,
    },
  ];
}
