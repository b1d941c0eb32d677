// What a busy page costs the top page's calls: greet invokes run back to back while a frame of
// another origin (a loopback server) posts two 60 MiB messages without the invoke key, and
// while ten opens of web addresses run (a recorder stands in as the default browser). The posts
// are measured beside a bare WebKitGTK program that takes the same posts and does nothing with
// them; the opens beside the same invokes on a quiet page in the same run.

import { chmodSync, mkdirSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { join } from 'node:path';

import { freshDataHome } from '../tests/window/harness.mjs';
import { inPageChecked, launch, median, pairedRatio } from './common.mjs';

// A default browser that only writes down what it was given, as the opener tests use.
function recorderEnvironment() {
  const home = freshDataHome();
  mkdirSync(join(home, 'applications'), { recursive: true });
  mkdirSync(join(home, 'config'), { recursive: true });
  const script = join(home, 'recorder.sh');
  writeFileSync(script, `#!/bin/sh\nprintf '%s\\n' "$1" >> '${join(home, 'opened.txt')}'\n`);
  chmodSync(script, 0o755);
  writeFileSync(join(home, 'applications', 'recorder.desktop'),
    `[Desktop Entry]\nType=Application\nName=Recorder\nExec=${script} %u\nMimeType=x-scheme-handler/https;\n`);
  writeFileSync(join(home, 'config', 'mimeapps.list'), '[Default Applications]\nx-scheme-handler/https=recorder.desktop\n');
  return { dataHome: home, env: { XDG_CONFIG_HOME: join(home, 'config') } };
}

// The frame builds one message of 60 MiB without the key and posts it twice.
const kPostingFrame = `<!DOCTYPE html><script>
  const text = JSON.stringify({ cmd: 'greet', callback: 1, error: 2, options: {},
    payload: { name: 'x'.repeat(60 * 1024 * 1024 - 256) }, __SHELL_INVOKE_KEY__: 'not-the-key-0000000' });
  parent.postMessage('posting', '*');
  window.webkit.messageHandlers.ipc.postMessage(text);
  window.webkit.messageHandlers.ipc.postMessage(text);
  parent.postMessage('posted', '*');
</script>`;

// The greet of each program: the shell's invoke, and in the bare program a custom-scheme POST
// answered with a constant reply.
const kGreets = {
  shell: `() => __SHELL_INTERNALS__.invoke('greet', { name: 'x' })`,
  bare: `() => fetch('bare://localhost/greet', { method: 'POST',
    headers: { 'Content-Type': 'application/json' }, body: JSON.stringify({ name: 'x' }) }).then((r) => r.json())`,
};

// Once the disturbance is under way (the frame has posted, or the ten opens have been sent),
// greets run back to back until three seconds after it has ended (every open has answered; the
// frame's messages may still be in hand then). The first of them is the figure; the longest and
// the probe's longest stretch of the UI thread tell how long the window stood still.
const measure = (program) => `
  const greet = ${kGreets[program]};
  const held = async () => (await (await fetch('probe://localhost/held')).json()).longest_us / 1000;
  const underLoad = async (start) => {
    await held();
    let endedAt = null;
    await start(() => { endedAt = performance.now(); });
    const times = [];
    while (endedAt === null || performance.now() - endedAt < 3000) {
      const t = performance.now();
      await greet();
      times.push(performance.now() - t);
    }
    return { first: times[0], longest: Math.max(...times), count: times.length, held: await held() };
  };
  // As long as a run under load, so that the probe sees the quiet page for as long.
  const quiet = async () => {
    for (let i = 0; i < 50; ++i) await greet();
    await held();
    const start = performance.now();
    let count = 0;
    for (; performance.now() - start < 3000; ++count) await greet();
    return { mean: (performance.now() - start) / count, held: await held() };
  };
`;

const postingFrame = (program, frameUrl) => `${measure(program)}
  const result = await underLoad((ended) => new Promise((posted) => {
    window.addEventListener('message', (event) => {
      if (event.data !== 'posted') return;
      ended();
      posted();
    });
    const iframe = document.createElement('iframe');
    iframe.id = 'poster';
    iframe.src = ${JSON.stringify(frameUrl)};
    document.body.append(iframe);
  }));
  document.getElementById('poster').remove();
  return result;`;

const tenOpens = `${measure('shell')}
  return await underLoad(async (ended) => {
    const calls = [];
    for (let i = 0; i < 10; ++i)
      calls.push(__SHELL_INTERNALS__.invoke('plugin:opener|open_url', { url: 'https://example.test/bench-' + i }));
    Promise.allSettled(calls).then(ended);
  });`;

// The frame's posts reach the shell and the bare program in turn, the order changing every
// round; the opens run in the shell beside its quiet page.
export async function hostileFigures({ benchBinary, bareBinary, siteFolder, rounds }) {
  const server = createServer((request, response) => {
    response.writeHead(200, { 'Content-Type': 'text/html' });
    response.end(kPostingFrame);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const frameUrl = `http://127.0.0.1:${server.address().port}/post.html`;
  const shell = await launch({ program: benchBinary, ...recorderEnvironment() });
  const bare = await launch({ program: bareBinary, args: [siteFolder] });
  try {
    const quiet = [];
    const frame = { shell: [], bare: [] };
    const opens = [];
    const programs = { shell, bare };
    for (let round = 0; round < rounds; ++round) {
      quiet.push(await inPageChecked(shell, `${measure('shell')} return await quiet();`));
      for (const name of round % 2 === 0 ? ['shell', 'bare'] : ['bare', 'shell'])
        frame[name].push(await inPageChecked(programs[name], postingFrame(name, frameUrl)));
      quiet.push(await inPageChecked(shell, `${measure('shell')} return await quiet();`));
      opens.push(await inPageChecked(shell, tenOpens));
    }
    const quietMean = median(quiet.map((q) => q.mean));
    const first = (runs) => median(runs.map((r) => r.first));
    const longest = (runs) => Math.max(...runs.map((r) => r.longest));
    const held = (runs) => runs.map((r) => r.held);
    const heldText = (values) => `${median(values).toFixed(0)} ms (max ${Math.max(...values).toFixed(0)})`;
    return [
      {
        figure: 'greet while a keyless frame posts two 60 MiB messages',
        shell: `${first(frame.shell).toFixed(1)} ms (longest ${longest(frame.shell).toFixed(0)} ms)`,
        bare: `${first(frame.bare).toFixed(1)} ms (longest ${longest(frame.bare).toFixed(0)} ms)`,
        ratio: pairedRatio(frame.shell.map((r) => r.first), frame.bare.map((r) => r.first)),
        samples: `${rounds} interleaved pairs of runs, ${median(frame.shell.map((r) => r.count)).toFixed(0)} greets each; first greet of each run`,
      },
      {
        figure: 'those posts: longest time the UI thread is held',
        shell: heldText(held(frame.shell)),
        bare: heldText(held(frame.bare)),
        ratio: pairedRatio(held(frame.shell), held(frame.bare)),
        goal: '≤ 16 ms beyond bare',
        met: median(held(frame.shell)) <= median(held(frame.bare)) + 16,
        samples: `${rounds} interleaved pairs of runs, main-loop probe; bare: a message handler that does nothing`,
      },
      {
        figure: 'greet while ten opens run (open_url, recorder as browser)',
        shell: `${first(opens).toFixed(1)} ms (longest ${longest(opens).toFixed(0)} ms)`,
        bare: `${quietMean.toFixed(2)} ms (quiet page)`,
        ratio: { ratio: first(opens) / quietMean },
        goal: 'UI thread held ≤ 16 ms',
        met: median(held(opens)) <= 16,
        samples: `${rounds} runs of ${median(opens.map((r) => r.count)).toFixed(0)} greets; quiet: ${rounds * 2} × 3 s; UI thread held ${heldText(held(opens))}, quiet page ${heldText(held(quiet))}`,
      },
    ];
  } finally {
    await shell.close();
    await bare.close();
    server.close();
  }
}
